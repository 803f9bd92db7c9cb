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

// Whole file contents; empty when the file cannot be read.
std::vector<uint8_t> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// Names of the entries directly in a folder, and the contents of its files by name.
std::set<std::string> EntryNames(const std::string& folder);
std::map<std::string, std::vector<uint8_t>> FileContents(const std::string& folder);
