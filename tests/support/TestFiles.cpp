/*
 * Gives tests private folders, controlled environment variables, bitmaps with known pixels, and
 * ways to read files and folder trees back for comparison. TempDir and EnvVar undo their work in
 * their destructors, and PrivateUserFolders relies on a TempDir member for its folder. Environment
 * changes affect the whole process, so they belong before any code that reads the variables. Text
 * reading and writing go through the byte functions, so line ends are kept as they are.
 */
#include "support/TestFiles.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

TempDir::TempDir()
{
    // The process id separates test programs running at once, the counter separates folders within
    // one program, and the random part avoids names left by earlier runs.
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = fs::temp_directory_path() /
            ("folivant-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
             std::to_string(rd() % 100000));
        std::error_code ec;
        // Also false when the name exists already, so a folder someone else made is never adopted;
        // the next attempt uses another name.
        if (fs::create_directory(candidate, ec)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir()
{
    // Errors go into ec, since a destructor must not throw.
    std::error_code ec;
    // Tests may leave read-only files behind; make everything writable before removing it.
    for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

PrivateUserFolders::PrivateUserFolders()
{
    const char* home = std::getenv("HOME");
    // Has to happen while HOME still names the real home, as the loop below replaces it. An
    // XAUTHORITY that is already set is kept.
    if (home && *home && !std::getenv("XAUTHORITY")) {
        const std::string authority = std::string(home) + "/.Xauthority";
        if (fs::exists(authority))
            setenv("XAUTHORITY", authority.c_str(), 1);
    }
    const struct {
        const char *variable, *folder;
    } folders[] = {
        {"HOME", "home"},
        {"XDG_CONFIG_HOME", "home/.config"},
        {"XDG_DATA_HOME", "home/.local/share"},
        {"XDG_CACHE_HOME", "home/.cache"},
        {"XDG_STATE_HOME", "home/.local/state"},
    };
    for (const auto& f : folders) {
        const fs::path path = dir_.Path() / f.folder;
        fs::create_directories(path);
        setenv(f.variable, path.c_str(), 1);
    }
    unsetenv("FOLIVANT_HOME");
}

// Calls colour row by row from y = 0 and left to right within a row; MakePatternBitmap depends on
// this order.
Bitmap MakeBitmap24(int width, int height, const std::function<RGBQuad(int x, int y)>& colour)
{
    Bitmap b;
    b.SetPixelFormat(PixelFormat::pf24bit);
    b.SetSize(width, height);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = b.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            RGBQuad c = colour(x, y);
            row[3 * x] = c.Blue;
            row[3 * x + 1] = c.Green;
            row[3 * x + 2] = c.Red;
        }
    }
    return b;
}

Bitmap MakePatternBitmap(int width, int height, uint32_t seed)
{
    // The standard fixes mt19937's sequence, so a seed gives the same bitmap on each run and
    // platform.
    std::mt19937 rng(seed);
    std::vector<uint8_t> noise(static_cast<size_t>(width) * height * 3);
    for (auto& v : noise)
        v = static_cast<uint8_t>(rng());
    size_t i = 0;
    // The callback ignores the coordinates and takes the next three bytes each time, so it must be
    // called exactly once for each pixel.
    return MakeBitmap24(width, height, [&](int, int) {
        RGBQuad c;
        c.Blue = noise[i++];
        c.Green = noise[i++];
        c.Red = noise[i++];
        return c;
    });
}

RGBQuad Rgb(int r, int g, int b)
{
    // The casts keep the low 8 bits, so 256 would become 0.
    return RGBQuad{static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r), 0};
}

std::vector<uint8_t> PixelBytes(const Bitmap& b)
{
    // Rounds up to whole bytes: 9 pixels at 1 bit take 2 bytes, 3 pixels at 24 bits take 9.
    // Bitmaps that differ only in row padding thus compare equal.
    const size_t rowBytes = (static_cast<size_t>(b.Width()) * b.BitsPerPixel() + 7) / 8;
    std::vector<uint8_t> bytes;
    for (int y = 0; y < b.Height(); ++y)
        bytes.insert(bytes.end(), b.ScanLine(y), b.ScanLine(y) + rowBytes);
    return bytes;
}

Bitmap LoadBitmap(const std::string& path)
{
    Bitmap b;
    b.LoadFromFile(path);
    return b;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A caller cannot tell a missing file from an empty one by the result.
    if (!in)
        return {};
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A stream that failed to open stays failed through the write, so one check covers both.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::string ReadText(const std::string& path)
{
    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

void WriteText(const std::string& path, const std::string& text)
{
    WriteFileBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

std::set<std::string> EntryNames(const std::string& folder)
{
    std::set<std::string> names;
    // Lists subfolders too, but does not enter them; a missing folder raises.
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

std::map<std::string, std::vector<uint8_t>> FileContents(const std::string& folder)
{
    std::map<std::string, std::vector<uint8_t>> contents;
    // This test follows links, so a link to a file is listed with that file's contents.
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file())
            contents[entry.path().filename().string()] = ReadFileBytes(entry.path().string());
    return contents;
}

FolderTree SnapshotTree(const std::vector<std::string>& folders, const std::string& skip)
{
    FolderTree tree;
    for (const std::string& folder : folders)
        for (const auto& e : fs::recursive_directory_iterator(folder)) {
            const std::string path = e.path().string();
            struct stat st;
            // The skip test is a plain prefix match: "/a/b" also leaves out "/a/bc". Folders get
            // no entry of their own, so an added empty folder does not show. lstat describes a
            // link itself, not its target.
            if ((!skip.empty() && path.rfind(skip, 0) == 0) || ::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
                continue;
            TreeEntry entry;
            // Includes the file type bits, so a link and a file with equal bytes still differ.
            entry.mode = st.st_mode;
            if (S_ISLNK(st.st_mode)) {
                const std::string target = fs::read_symlink(path).string();
                entry.bytes.assign(target.begin(), target.end());
            } else {
                entry.bytes = ReadFileBytes(path);
            }
            tree[path] = entry;
        }
    return tree;
}

// Keeps the name pointer, not a copy, so the text must outlive the object; a string literal does.
EnvVar::EnvVar(const char* name, const char* value) : name_(name)
{
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    // Copied at once, because setting the variable may invalidate what getenv returned. had_ tells
    // an unset variable from an empty one.
    if (had_)
        old_ = old;
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

// Nested objects for the same variable restore it correctly because they are destroyed in reverse
// order.
EnvVar::~EnvVar()
{
    if (had_)
        setenv(name_, old_.c_str(), 1);
    else
        unsetenv(name_);
}
