#include "core/Files.h"

#include "core/FileDescriptor.h"
#include "image/Bitmap.h"
#include "image/FileReplace.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool PathExists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// Requests built from C strings carry their terminating NUL characters along; the name ends at
// the first one.
std::string UpToNul(const std::string& text) { return text.substr(0, text.find('\0')); }

std::string WithSlash(const std::string& folder)
{
    return (folder.empty() || folder.back() == '/') ? folder : folder + "/";
}

}  // namespace

bool FolderNameCache::Find(const std::string& folder, const std::string& name, std::string& found)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string key = LowerCaseAscii(name);
    auto it = folders_.find(folder);
    if (it != folders_.end()) {
        auto hit = it->second.find(key);
        if (hit != it->second.end() && PathExists(WithSlash(folder) + hit->second)) {
            found = hit->second;
            return true;
        }
    }
    if (folders_.size() >= kFoldersKept)
        folders_.clear();
    std::map<std::string, std::string>& names = folders_[folder];
    names.clear();
    std::error_code ec;
    fs::directory_iterator entries(folder.empty() ? fs::path(".") : fs::path(folder), ec), end;
    for (; !ec && entries != end; entries.increment(ec)) {
        std::string entry = entries->path().filename().string();
        auto slot = names.emplace(LowerCaseAscii(entry), entry);
        if (!slot.second && entry < slot.first->second)
            slot.first->second = entry;
    }
    auto hit = names.find(key);
    if (hit == names.end())
        return false;
    found = hit->second;
    return true;
}

size_t FolderNameCache::FoldersKept() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return folders_.size();
}

namespace {

// The entries directly in folder whose names match namePattern, folders left out, in byte order.
// Links and special files are listed too: the copy decides what each one is, the deletion only
// ever removes names from its own folder.
std::vector<std::string> MatchingNames(const std::string& folder, const std::string& namePattern)
{
    std::vector<std::string> names;
    if (namePattern.empty())
        return names;
    std::error_code ec;
    fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code sec;
        if (it->symlink_status(sec).type() == fs::file_type::directory)
            continue;
        std::string name = it->path().filename().string();
        if (MatchesPattern(name, namePattern))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool SameFolder(const std::string& a, const std::string& b)
{
    struct stat sa, sb;
    return ::stat(a.empty() ? "." : a.c_str(), &sa) == 0 && ::stat(b.empty() ? "." : b.c_str(), &sb) == 0 &&
        sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// What a copy has done so far, for its progress window.
class CopyProgress {
public:
    CopyProgress(ProgressWindow* window, long long totalBytes) : window_(window), total_(totalBytes) {}
    void Advance(long long bytes)
    {
        done_ += bytes;
        if (window_)
            window_->Step(done_, total_);
    }

private:
    ProgressWindow* window_;
    long long total_, done_ = 0;
};

// Copies one file into a fresh file in the destination folder, renamed over the destination
// name once whole: whatever stood there (an old copy, a link, a hard link to another file) is
// replaced, never written through, and a failed copy leaves it as it was. A file larger than any
// page is not copied: an empty stand-in takes its place, which the page load refuses as not valid.
bool CopyOneFile(const std::string& source, const std::string& destFolder, const std::string& name,
                 CopyProgress& progress)
{
    struct stat st;
    FileDescriptor in(OpenRegularFile(source, st));
    if (in.get() < 0)
        return false;

    const std::string dest = destFolder + name;
    ReplacementFile out(dest);
    if (!out.Ok())
        return false;
    if (static_cast<uint64_t>(st.st_size) <= Bitmap::MaxFileBytes()) {
        std::vector<char> chunk(1 << 20);
        for (;;) {
            ssize_t n = ::read(in.get(), chunk.data(), chunk.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return false;
            if (n == 0)
                break;
            if (!out.Write(chunk.data(), size_t(n)))
                return false;
            progress.Advance(n);
        }
        // The copy keeps the source's modification time.
        struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(out.Descriptor(), times);
    }
    // And its permissions: a read-only page stays read-only until its attributes are cleared.
    // Work copies can always be made again, so they are not flushed to disk one by one.
    return out.Commit(st.st_mode & 0777, false);
}

}   // namespace

int OpenRegularFile(const std::string& path, struct stat& st)
{
    // O_NONBLOCK keeps a FIFO or a device from blocking the open; it is then refused with every
    // other kind of file. On a regular file the flag changes nothing.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = ENODEV;
        return -1;
    }
    return fd;
}

std::string ResolvePath(const std::string& path, FolderNameCache& names)
{
    if (path.empty() || PathExists(path))
        return path;

    std::string resolved = path[0] == '/' ? "/" : "";
    size_t pos = 0;
    while (pos < path.size()) {
        size_t slash = path.find('/', pos);
        std::string component = path.substr(pos, slash == std::string::npos ? std::string::npos
                                                                              : slash - pos);
        pos = slash == std::string::npos ? path.size() : slash + 1;
        if (component.empty())
            continue;
        std::string next = resolved + component;
        if (component != "." && component != ".." && !PathExists(next)) {
            std::string found;
            if (!names.Find(resolved, component, found))
                return path;
            next = resolved + found;
        }
        resolved = next;
        if (slash != std::string::npos)
            resolved += '/';
    }
    return resolved;
}

std::string ResolvePath(const std::string& path)
{
    FolderNameCache names;
    return ResolvePath(path, names);
}

bool FileExists(const std::string& path, FolderNameCache& names)
{
    std::error_code ec;
    return fs::is_regular_file(ResolvePath(path, names), ec);
}

bool FileExists(const std::string& path)
{
    FolderNameCache names;
    return FileExists(path, names);
}

bool DirectoryExists(const std::string& path)
{
    std::error_code ec;
    return fs::is_directory(ResolvePath(path), ec);
}

FileStamp StampOf(const struct stat& st)
{
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), static_cast<uint64_t>(st.st_size),
            static_cast<int64_t>(st.st_mtim.tv_sec), static_cast<int64_t>(st.st_mtim.tv_nsec)};
}

int FileGetAttr(const std::string& path)
{
    std::string resolved = ResolvePath(path);
    struct stat st;
    if (::stat(resolved.c_str(), &st) != 0)
        return -1;
    int attr = 0;
    if (!(st.st_mode & S_IWUSR))
        attr |= faReadOnly;
    if (S_ISDIR(st.st_mode))
        attr |= faDirectory;
    return attr;
}

int FileSetAttr(const std::string& path, int attr)
{
    std::string resolved = ResolvePath(path);
    // Only the file of this very name: never through a link, and never a file that has other
    // names (a hard link), whose change would reach a file elsewhere.
    FileDescriptor file(::open(resolved.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (file.get() < 0 || ::fstat(file.get(), &st) != 0)
        return errno ? errno : -1;
    if (S_ISLNK(st.st_mode) || (!S_ISDIR(st.st_mode) && st.st_nlink > 1))
        return EPERM;
    mode_t mode = st.st_mode & 07777;
    mode = (attr & faReadOnly) ? mode_t(mode & ~(S_IWUSR | S_IWGRP | S_IWOTH)) : mode_t(mode | S_IWUSR);
    // chmod of the descriptor's own entry in /proc changes exactly the inode opened above.
    const std::string self = "/proc/self/fd/" + std::to_string(file.get());
    if (mode != (st.st_mode & 07777) && ::chmod(self.c_str(), mode) != 0)
        return errno ? errno : -1;
    return 0;
}

bool MatchesPattern(const std::string& name, const std::string& pattern)
{
    // "X*.*" means every name starting with X, with or without a dot: the same as "X*".
    std::string p = pattern;
    if (p.size() >= 3 && p.compare(p.size() - 3, 3, "*.*") == 0)
        p.resize(p.size() - 2);

    // Greedy match with one backtrack point: the last '*' seen.
    size_t n = 0, i = 0, starP = std::string::npos, starN = 0;
    while (n < name.size()) {
        if (i < p.size() && p[i] == '*') {
            starP = i++;
            starN = n;
        } else if (i < p.size() && (p[i] == '?' || LowerAscii(p[i]) == LowerAscii(name[n]))) {
            ++i;
            ++n;
        } else if (starP != std::string::npos) {
            i = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (i < p.size() && p[i] == '*')
        ++i;
    return i == p.size();
}

int ShellCopy(const std::string& pattern, const std::string& folder, ProgressWindow* progressWindow)
{
    const std::string request = UpToNul(pattern);
    const std::string sourceFolder = WithSlash(ResolvePath(ExtractFilePath(request)));
    const std::string destFolder = WithSlash(ResolvePath(UpToNul(folder)));
    if (destFolder.empty() || !DirectoryExists(destFolder))
        return ENOENT;
    // Pages that lie in the destination folder itself would be their own copies, and deleting
    // the copies would delete them: such a request copies nothing and fails.
    if (SameFolder(sourceFolder, destFolder))
        return EINVAL;

    std::vector<std::string> names = MatchingNames(sourceFolder, ExtractFileName(request));
    if (names.empty())
        return ENOENT;

    long long total = 0;
    for (const std::string& name : names) {
        struct stat st;
        if (::stat((sourceFolder + name).c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            static_cast<uint64_t>(st.st_size) <= Bitmap::MaxFileBytes())
            total += st.st_size;
    }
    CopyProgress progress(progressWindow, total);
    int result = 0;
    for (const std::string& name : names)
        if (!CopyOneFile(sourceFolder + name, destFolder, name, progress))
            result = EIO;
    return result;
}

int ShellDelete(const std::string& pattern)
{
    const std::string request = UpToNul(pattern);
    const std::string folder = ResolvePath(ExtractFilePath(request));
    if (!folder.empty() && !DirectoryExists(folder))
        return ENOENT;
    const std::string prefix = WithSlash(folder);
    int result = 0;
    for (const std::string& name : MatchingNames(prefix, ExtractFileName(request))) {
        // unlink removes the name itself: a link goes, never the file it names.
        if (::unlink((prefix + name).c_str()) != 0 && errno != ENOENT)
            result = errno ? errno : EIO;
    }
    return result;
}

std::string InstallDir()
{
    auto env = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value ? value : "");
    };
    std::string home = env("FOLIVANT_HOME");
    if (!home.empty())
        return WithSlash(home);
    std::string data = env("XDG_DATA_HOME");
    if (data.empty() || data[0] != '/') {   // relative values are to be ignored
        std::string user = env("HOME");
        if (user.empty()) {
            const passwd* pw = ::getpwuid(::getuid());
            user = pw && pw->pw_dir ? pw->pw_dir : "";
        }
        data = WithSlash(user) + ".local/share";
    }
    return WithSlash(data) + "talvor/Folivant/";
}

void PrepareInstallDir(const std::string& helpText)
{
    const std::string dir = InstallDir();
    std::error_code ec;
    fs::create_directories(dir + "Work", ec);
    PlaceHelpFile(dir, helpText);
}

void PlaceHelpFile(const std::string& folder, const std::string& helpText)
{
    if (helpText.empty())
        return;
    const std::string helpFile = WithSlash(folder) + "FoliHelp.hlp";
    // O_EXCL: a help file already there, or a link in its place, is left alone.
    FileDescriptor out(::open(helpFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (out.get() < 0)
        return;
    if (!WriteAll(out.get(), helpText.data(), helpText.size()) || ::close(out.release()) != 0)
        ::unlink(helpFile.c_str());
}

std::string ExtractFilePath(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string ExtractFileName(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string UpperCaseAscii(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return out;
}

std::string LowerCaseAscii(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        c = LowerAscii(c);
    return out;
}
