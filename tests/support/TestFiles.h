#pragma once
// Test helpers: a temporary folder that cleans up after itself, and bitmaps made in code.
#include "image/Bitmap.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

class TempDir {
public:
    TempDir();    // a fresh, empty folder under the system's temporary folder
    ~TempDir();   // removes it with everything in it
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::string Str() const { return path_.string(); }
    // Path of a name inside the folder, as a string with '/' separators.
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// For a test program's life: HOME and the XDG user folders (configuration, data, cache, state)
// point into a fresh temporary folder, removed at the end, so nothing the tests run (Qt's own
// dialog settings, the install folder and its settings file by default) reaches the user's real
// files. FOLIVANT_HOME is cleared, so the install folder defaults into it too; an X server's
// authority file keeps being found where the real home had it.
class PrivateUserFolders {
public:
    PrivateUserFolders();

private:
    TempDir dir_;
};

// A 24-bit bitmap whose pixel (x, y) is colour(x, y) as B, G, R.
Bitmap MakeBitmap24(int width, int height, const std::function<RGBQuad(int x, int y)>& colour);

// A 24-bit bitmap with a pattern that differs at every pixel and channel (seeded).
Bitmap MakePatternBitmap(int width, int height, uint32_t seed = 1);

// A palette entry of red, green and blue.
RGBQuad Rgb(int r, int g, int b);

// Pixel bytes of every row (padding left out), top row first.
std::vector<uint8_t> PixelBytes(const Bitmap& b);

// A bitmap read from a file (raises what LoadFromFile raises).
Bitmap LoadBitmap(const std::string& path);

// Whole file contents; empty when the file cannot be read. Writing raises when it fails.
std::vector<uint8_t> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::string ReadText(const std::string& path);
void WriteText(const std::string& path, const std::string& text);

// Names of the entries directly in a folder, and the contents of its files by name.
std::set<std::string> EntryNames(const std::string& folder);
std::map<std::string, std::vector<uint8_t>> FileContents(const std::string& folder);

// Every file and link under the folders by path, links not followed (a link's target stands for
// its bytes), with its mode; paths starting with `skip`, when given, are left out. For checking
// that nothing in a folder changed.
struct TreeEntry {
    std::vector<uint8_t> bytes;
    unsigned mode = 0;
    bool operator==(const TreeEntry& o) const { return bytes == o.bytes && mode == o.mode; }
};
using FolderTree = std::map<std::string, TreeEntry>;
FolderTree SnapshotTree(const std::vector<std::string>& folders, const std::string& skip = "");

// Sets or removes (value nullptr) an environment variable for the life of the object.
class EnvVar {
public:
    EnvVar(const char* name, const char* value);
    ~EnvVar();
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

private:
    const char* name_;
    bool had_;
    std::string old_;
};
