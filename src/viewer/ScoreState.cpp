/*
 * Keeps the marks of scores in a tab-separated text file, one row a score, the latest remembered
 * first. IdentifyScore builds the key from a file's path and its stat data. ScoreStateFile reads
 * the file at first need and answers Find from the rows in memory, while Remember reads it again,
 * puts the new row in front and rewrites the whole file.
 */
#include "viewer/ScoreState.h"

#include "core/FileDescriptor.h"
#include "core/Files.h"
#include "image/FileReplace.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string WithSlash(std::string dir)
{
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return dir;
}

// A whole decimal number within [0, max]; false for anything else.
template <class T> bool ReadNumber(const std::string& text, T max, T& out)
{
    // 20 digits is the length of UINT64_MAX; leading zeros count towards it too.
    if (text.empty() || text.size() > 20)
        return false;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        // Tests before multiplying, so value never wraps: after 1844674407370955161 a digit 5
        // still fits (UINT64_MAX ends in 1615), a 6 is refused.
        if (value > (UINT64_MAX - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    if (value > static_cast<uint64_t>(max))
        return false;
    out = static_cast<T>(value);
    return true;
}

constexpr int kMaxPage = 1000000;

}   // namespace

std::string ScoreStatePath()
{
    const std::string home = Env("FOLIVANT_HOME");
    if (!home.empty())
        return WithSlash(home) + "ScoreState.txt";
    std::string state = Env("XDG_STATE_HOME");
    if (state.empty() || state[0] != '/') {   // relative values are to be ignored
        std::string user = Env("HOME");
        if (user.empty()) {
            // Without HOME the folder comes from the user database, which may have no entry for
            // this user.
            const passwd* pw = ::getpwuid(::getuid());
            user = pw && pw->pw_dir ? pw->pw_dir : "";
        }
        state = WithSlash(user) + ".local/state";
    }
    return WithSlash(state) + "talvor/Folivant/ScoreState.txt";
}

bool IdentifyScore(const std::string& path, ScoreIdentity& identity)
{
    // A line break in the path would split its row in two when the file is read back.
    if (path.find_first_of("\n\r\t") != std::string::npos)
        return false;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    if (ec)
        return false;
    // "/music/./a.bmp" and "/music/a.bmp" become one path, but symbolic links are not resolved, so
    // a score reached through a link has a row of its own.
    identity.path = absolute.lexically_normal().string();
    identity.size = static_cast<uint64_t>(st.st_size);
    identity.inode = static_cast<uint64_t>(st.st_ino);
    identity.modifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

void ScoreStateFile::Load()
{
    if (loaded_)
        return;
    // Set before reading, so a missing file counts as loaded with no rows and is not tried again
    // until Remember clears the flag.
    loaded_ = true;
    rows_.clear();
    struct stat st {};
    FileDescriptor in(OpenRegularFile(path_, st));
    if (in.get() < 0)
        return;
    std::string text;
    char buffer[16384];
    // The last read may pass the limit by part of a buffer; the substr below cuts that off.
    while (text.size() < kMaxFileBytes) {
        const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // A read error ends the loop as the end of file does, keeping what was read so far.
        if (n <= 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
    }
    std::istringstream lines(text.substr(0, kMaxFileBytes));
    std::string line;
    while (rows_.size() < kMaxScores && std::getline(lines, line)) {
        std::vector<std::string> fields;
        size_t from = 0;
        // Six tabs end the six numbers: page, segno, coda, size, modification time, inode. The
        // path is whatever follows the sixth.
        for (int f = 0; f < 6; ++f) {
            const size_t tab = line.find('\t', from);
            if (tab == std::string::npos)
                break;
            fields.push_back(line.substr(from, tab - from));
            from = tab + 1;
        }
        if (fields.size() != 6)
            continue;
        Row row;
        row.score.path = line.substr(from);
        uint64_t modified = 0;
        // One bad field drops this row alone; the rows after it are still read.
        if (row.score.path.empty() || row.score.path[0] != '/' ||
            !ReadNumber(fields[0], kMaxPage, row.marks.pageIndex) || !ReadNumber(fields[1], kMaxPage, row.marks.segno) ||
            !ReadNumber(fields[2], kMaxPage, row.marks.coda) || !ReadNumber(fields[3], UINT64_MAX, row.score.size) ||
            !ReadNumber(fields[4], static_cast<uint64_t>(INT64_MAX), modified) ||
            !ReadNumber(fields[5], UINT64_MAX, row.score.inode))
            continue;
        row.score.modifiedNs = static_cast<int64_t>(modified);
        rows_.push_back(std::move(row));
    }
}

bool ScoreStateFile::Find(const ScoreIdentity& score, ScoreMarks& marks)
{
    Load();
    for (const Row& row : rows_)
        if (row.score == score) {
            marks = row.marks;
            return true;
        }
    return false;
}

bool ScoreStateFile::Remember(const ScoreIdentity& score, const ScoreMarks& marks)
{
    // Another window may have kept scores since this one read the file.
    loaded_ = false;
    Load();
    // The new row goes first and the others keep their order, so when the list is full the one
    // remembered longest ago falls off the end.
    std::vector<Row> rows;
    rows.push_back({score, marks});
    // One line a path: an older identity of the same path is of no more use.
    for (Row& row : rows_)
        if (row.score.path != score.path && rows.size() < kMaxScores)
            rows.push_back(std::move(row));
    // Replaced before the write, so Find gives the new marks even when this returns false.
    rows_ = std::move(rows);

    std::string text;
    for (const Row& row : rows_) {
        const ScoreMarks& m = row.marks;
        text += std::to_string(m.pageIndex) + '\t' + std::to_string(m.segno) + '\t' + std::to_string(m.coda) + '\t' +
            std::to_string(row.score.size) + '\t' + std::to_string(row.score.modifiedNs) + '\t' +
            std::to_string(row.score.inode) + '\t' + row.score.path + '\n';
    }
    std::error_code ec;
    fs::create_directories(fs::path(path_).parent_path(), ec);
    return ReplaceFileContents(path_, text.data(), text.size());
}
