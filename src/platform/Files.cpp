#include "platform/Files.h"

#include <QApplication>
#include <QProgressDialog>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <mutex>
#include <pwd.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool SameNameIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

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

// The entry of folder whose name equals name without regard to case; the first in byte order when
// several do, so the choice never depends on the directory's order.
bool FindIgnoringCase(const std::string& folder, const std::string& name, std::string& found)
{
    std::error_code ec;
    fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), ec), end;
    bool any = false;
    for (; !ec && it != end; it.increment(ec)) {
        std::string entry = it->path().filename().string();
        if (SameNameIgnoringCase(entry, name) && (!any || entry < found)) {
            found = entry;
            any = true;
        }
    }
    return any;
}

// The archive attribute has no place in a Linux file's metadata. A caller that sets it gets it
// back from FileGetAttr for the rest of the run; files this layer deletes or replaces lose it.
std::mutex archiveMutex;
std::set<std::string> archiveMarks;

std::string ArchiveKey(const std::string& resolved)
{
    std::error_code ec;
    fs::path p = fs::absolute(resolved, ec);
    return (ec ? fs::path(resolved) : p).lexically_normal().string();
}

void SetArchiveMark(const std::string& resolved, bool set)
{
    std::lock_guard<std::mutex> lock(archiveMutex);
    if (set)
        archiveMarks.insert(ArchiveKey(resolved));
    else
        archiveMarks.erase(ArchiveKey(resolved));
}

bool HasArchiveMark(const std::string& resolved)
{
    std::lock_guard<std::mutex> lock(archiveMutex);
    return archiveMarks.count(ArchiveKey(resolved)) != 0;
}

// The regular files directly in folder (no links, no folders) whose names match namePattern,
// in byte order.
std::vector<std::string> MatchingFiles(const std::string& folder, const std::string& namePattern)
{
    std::vector<std::string> names;
    if (namePattern.empty())
        return names;
    std::error_code ec;
    fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code sec;
        if (!it->is_regular_file(sec) || it->is_symlink(sec))
            continue;
        std::string name = it->path().filename().string();
        if (MatchesPattern(name, namePattern))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    int release()
    {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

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

// The progress window of a long copy: shown only once the copy has run for half a second, and
// only when there is a window system to show it on.
class CopyProgress {
public:
    explicit CopyProgress(long long totalBytes) : total_(std::max(1LL, totalBytes)) {}
    void Advance(long long bytes)
    {
        done_ += bytes;
        if (!dialog_) {
            if (std::chrono::steady_clock::now() - start_ < std::chrono::milliseconds(500) ||
                !qobject_cast<QApplication*>(QCoreApplication::instance()))
                return;
            dialog_ = std::make_unique<QProgressDialog>();
            dialog_->setLabelText(QString::fromUtf8("파일을 복사하는 중입니다..."));
            dialog_->setCancelButton(nullptr);
            dialog_->setWindowModality(Qt::ApplicationModal);
            dialog_->setRange(0, 1000);
            dialog_->setMinimumDuration(0);
        }
        // A modal progress dialog lets the window system repaint while the copy runs.
        dialog_->setValue(int(std::min(1000LL, done_ * 1000 / total_)));
    }

private:
    long long total_, done_ = 0;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::unique_ptr<QProgressDialog> dialog_;
};

// Copies one regular file into a new file beside the destination and renames it over the
// destination: a link standing at the destination is replaced, never written through, and a
// failed copy leaves the old destination as it was.
bool CopyOneFile(const std::string& source, const std::string& destFolder, const std::string& name,
                 CopyProgress& progress)
{
    FileDescriptor in(::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (in.get() < 0 || ::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;

    std::string dest = destFolder + name;
    struct stat dst;
    if (::stat(dest.c_str(), &dst) == 0 && dst.st_dev == st.st_dev && dst.st_ino == st.st_ino)
        return true;   // the destination already is this very file

    std::string tempName = destFolder + ".folivant-copy-XXXXXX";
    std::vector<char> buffer(tempName.begin(), tempName.end());
    buffer.push_back('\0');
    FileDescriptor out(::mkostemp(buffer.data(), O_CLOEXEC));
    if (out.get() < 0)
        return false;
    std::string temp(buffer.data());

    bool ok = true;
    std::vector<char> chunk(1 << 20);
    for (;;) {
        ssize_t n = ::read(in.get(), chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        if (!WriteAll(out.get(), chunk.data(), size_t(n))) {
            ok = false;
            break;
        }
        progress.Advance(n);
    }
    // The copy keeps the source's permissions (a read-only page stays read-only until its
    // attributes are cleared) and its modification time.
    if (ok) {
        struct timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(out.get(), times);
        ok = ::fchmod(out.get(), st.st_mode & 07777 & ~mode_t(S_ISUID | S_ISGID)) == 0;
    }
    if (::close(out.release()) != 0)
        ok = false;
    if (ok && ::rename(temp.c_str(), dest.c_str()) != 0)
        ok = false;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    SetArchiveMark(dest, false);
    return true;
}

}   // namespace

std::string ResolvePath(const std::string& path)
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
            if (!FindIgnoringCase(resolved, component, found))
                return path;
            next = resolved + found;
        }
        resolved = next;
        if (slash != std::string::npos)
            resolved += '/';
    }
    return resolved;
}

bool FileExists(const std::string& path)
{
    std::error_code ec;
    return fs::is_regular_file(ResolvePath(path), ec);
}

bool DirectoryExists(const std::string& path)
{
    std::error_code ec;
    return fs::is_directory(ResolvePath(path), ec);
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
    if (HasArchiveMark(resolved))
        attr |= faArchive;
    return attr;
}

int FileSetAttr(const std::string& path, int attr)
{
    std::string resolved = ResolvePath(path);
    struct stat st;
    if (::stat(resolved.c_str(), &st) != 0)
        return errno ? errno : -1;
    mode_t mode = st.st_mode & 07777;
    mode = (attr & faReadOnly) ? mode_t(mode & ~(S_IWUSR | S_IWGRP | S_IWOTH)) : mode_t(mode | S_IWUSR);
    if (mode != (st.st_mode & 07777) && ::chmod(resolved.c_str(), mode) != 0)
        return errno ? errno : -1;
    SetArchiveMark(resolved, (attr & faArchive) != 0);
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

int ShellCopy(const std::string& pattern, const std::string& folder)
{
    const std::string request = UpToNul(pattern);
    const std::string sourceFolder = WithSlash(ResolvePath(ExtractFilePath(request)));
    const std::string destFolder = WithSlash(ResolvePath(UpToNul(folder)));
    if (destFolder.empty() || !DirectoryExists(destFolder))
        return ENOENT;

    std::vector<std::string> names = MatchingFiles(sourceFolder, ExtractFileName(request));
    if (names.empty())
        return ENOENT;

    long long total = 0;
    for (const std::string& name : names) {
        struct stat st;
        if (::lstat((sourceFolder + name).c_str(), &st) == 0)
            total += st.st_size;
    }
    CopyProgress progress(total);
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
    for (const std::string& name : MatchingFiles(prefix, ExtractFileName(request))) {
        // unlink removes the entry itself, even if a link was put in its place meanwhile.
        if (::unlink((prefix + name).c_str()) != 0)
            result = errno ? errno : EIO;
        else
            SetArchiveMark(prefix + name, false);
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
    if (helpText.empty())
        return;
    const std::string helpFile = dir + "FoliHelp.hlp";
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
