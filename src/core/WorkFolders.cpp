#include "core/WorkFolders.h"

#include "core/FileDescriptor.h"
#include "core/Files.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <vector>

const char* const kWindowFolderMark = "Folivant window folder\n";

namespace {

constexpr const char* kWindowPrefix = "window-";
constexpr const char* kLockSuffix = ".lock";
constexpr const char* kTemporaryPrefix = ".folivant-import-";
constexpr const char* kTemporaryMarkName = ".folivant-mark";
constexpr const char* kTemporaryMark = "Folivant temporary folder\n";
constexpr const char* kFreshFilePrefix = ".folivant-new-";
// Deeper than anything the program makes; a tree deeper still is left for a person to look at.
constexpr int kMaxDepth = 32;

std::string WithSlash(const std::string& folder)
{
    return (folder.empty() || folder.back() == '/') ? folder : folder + "/";
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The names in an open folder, "." and ".." left out.
std::vector<std::string> NamesIn(int folderFd)
{
    std::vector<std::string> names;
    const int fd = ::dup(folderFd);
    DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        if (fd >= 0)
            ::close(fd);
        return names;
    }
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

// Calls visit(folderFd, name, status) for each entry of folder, links looked at as links.
template <typename Visit>
void ForEachEntry(const std::string& folder, Visit visit)
{
    FileDescriptor dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0)
        return;
    for (const std::string& name : NamesIn(dir.get())) {
        struct stat st;
        if (::fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            visit(dir.get(), name, st);
    }
}

// Removes name inside the open folder parentFd, and what is under it, without following links and
// without leaving device: every step is taken from a descriptor of the folder above.
bool RemoveTreeAt(int parentFd, const std::string& name, dev_t device, int depth)
{
    struct stat st;
    if (::fstatat(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode))
        return ::unlinkat(parentFd, name.c_str(), 0) == 0 || errno == ENOENT;
    if (st.st_dev != device || depth > kMaxDepth)
        return false;
    FileDescriptor folder(::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat opened;
    // The name may have been replaced between the look and the open: only the folder looked at.
    if (folder.get() < 0 || ::fstat(folder.get(), &opened) != 0 || opened.st_ino != st.st_ino ||
        opened.st_dev != st.st_dev)
        return false;
    bool all = true;
    for (const std::string& entry : NamesIn(folder.get()))
        all = RemoveTreeAt(folder.get(), entry, device, depth + 1) && all;
    return all && (::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT);
}

// Removes an entry of an open folder as RemoveTree does.
bool RemoveEntryTree(int parentFd, const std::string& name)
{
    struct stat st;
    if (::fstat(parentFd, &st) != 0)
        return false;
    return RemoveTreeAt(parentFd, name, st.st_dev, 0);
}

// Whether the regular file name in folderFd (never a link) holds exactly mark.
bool HoldsMark(int folderFd, const std::string& name, const char* mark, FileDescriptor& file)
{
    file.Reset(::openat(folderFd, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st;
    const size_t length = std::strlen(mark);
    if (file.get() < 0 || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size != static_cast<off_t>(length))
        return false;
    std::string text(length, '\0');
    return ::pread(file.get(), &text[0], length, 0) == static_cast<ssize_t>(length) && text == mark;
}

// Whether a lock on an open file is free: taking it succeeds (and is given up again with the
// descriptor).
bool LockIsFree(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0; }

bool WriteMark(int fd, const char* mark)
{
    const size_t length = std::strlen(mark);
    return ::pwrite(fd, mark, length, 0) == static_cast<ssize_t>(length);
}

// The process a fresh file ".folivant-new-<process>-..." was made by; 0 when the name says none.
pid_t FreshFileMaker(const std::string& name)
{
    if (!StartsWith(name, kFreshFilePrefix))
        return 0;
    const char* digits = name.c_str() + std::strlen(kFreshFilePrefix);
    char* end = nullptr;
    errno = 0;
    const long pid = std::strtol(digits, &end, 10);
    if (end == digits || *end != '-' || errno != 0 || pid <= 0 || pid > 0x3fffffff)
        return 0;
    return static_cast<pid_t>(pid);
}

bool ProcessRuns(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

// Held while window folders are made or cleared, so a clearing never sees a folder whose lock
// is not taken yet.
class WorkRootLock {
public:
    explicit WorkRootLock(const std::string& root)
        : fd_(::open((root + ".folivant-lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644))
    {
        if (fd_.get() >= 0)
            while (::flock(fd_.get(), LOCK_EX) != 0 && errno == EINTR) {
            }
    }

private:
    FileDescriptor fd_;   // closing gives the lock up
};

}   // namespace

bool RemoveTree(const std::string& path)
{
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    const std::string parent = ExtractFilePath(trimmed);
    const std::string name = ExtractFileName(trimmed);
    if (name.empty() || name == "." || name == "..")
        return false;
    FileDescriptor folder(::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return folder.get() >= 0 && RemoveEntryTree(folder.get(), name);
}

// ---------------------------------------------------------------------------------------------
// Temporary folders

std::unique_ptr<TemporaryFolder> TemporaryFolder::Create(const std::string& parent)
{
    std::string path = WithSlash(parent) + kTemporaryPrefix + "XXXXXX";
    if (!::mkdtemp(&path[0]))
        return nullptr;
    path += '/';
    FileDescriptor mark(::open((path + kTemporaryMarkName).c_str(),
                               O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (mark.get() < 0 || ::flock(mark.get(), LOCK_EX | LOCK_NB) != 0 || !WriteMark(mark.get(), kTemporaryMark)) {
        RemoveTree(path);
        return nullptr;
    }
    return std::unique_ptr<TemporaryFolder>(new TemporaryFolder(path, mark.release()));
}

TemporaryFolder::~TemporaryFolder()
{
    Remove();
    ::close(markFd_);
}

void TemporaryFolder::Remove()
{
    // A file that a writer puts in while the names are being removed keeps the folder; one more
    // pass takes it.
    for (int pass = 0; pass < 3; ++pass)
        if (RemoveTree(path_))
            return;
}

void RemoveAbandonedTemporaries(const std::string& folder)
{
    ForEachEntry(folder, [](int dir, const std::string& name, const struct stat& st) {
        if (S_ISREG(st.st_mode)) {
            const pid_t maker = FreshFileMaker(name);
            if (maker != 0 && maker != ::getpid() && !ProcessRuns(maker))
                ::unlinkat(dir, name.c_str(), 0);
            return;
        }
        if (!S_ISDIR(st.st_mode) || !StartsWith(name, kTemporaryPrefix))
            return;
        FileDescriptor inside(::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        FileDescriptor mark;
        if (inside.get() >= 0 && HoldsMark(inside.get(), kTemporaryMarkName, kTemporaryMark, mark) &&
            LockIsFree(mark.get()))
            RemoveEntryTree(dir, name);
    });
}

void RemoveOwnTemporaries(const std::string& folder)
{
    ForEachEntry(folder, [](int dir, const std::string& name, const struct stat& st) {
        if (S_ISREG(st.st_mode) && FreshFileMaker(name) == ::getpid())
            ::unlinkat(dir, name.c_str(), 0);
    });
}

// ---------------------------------------------------------------------------------------------
// Window work folders

void RemoveAbandonedWorkFolders(const std::string& workRoot)
{
    const std::string root = WithSlash(workRoot);
    WorkRootLock rootLock(root);
    ForEachEntry(root, [](int dir, const std::string& name, const struct stat& st) {
        // Temporary files of copies and saves cut short by a kill.
        if (S_ISREG(st.st_mode) && (StartsWith(name, kFreshFilePrefix) || StartsWith(name, ".folivant-copy-"))) {
            ::unlinkat(dir, name.c_str(), 0);
            return;
        }
        if (!S_ISDIR(st.st_mode) || !StartsWith(name, kWindowPrefix))
            return;
        const std::string lockName = name + kLockSuffix;
        FileDescriptor lock;
        if (!HoldsMark(dir, lockName, kWindowFolderMark, lock) || !LockIsFree(lock.get()))
            return;   // not the program's, or a running window holds it
        if (RemoveEntryTree(dir, name))
            ::unlinkat(dir, lockName.c_str(), 0);
    });
}

WorkFolderLease::WorkFolderLease(const std::string& workRoot)
{
    const std::string root = WithSlash(workRoot);
    if (!DirectoryExists(root))
        return;
    RemoveAbandonedWorkFolders(root);
    WorkRootLock rootLock(root);
    std::string pattern = root + kWindowPrefix + "XXXXXX";
    if (!::mkdtemp(&pattern[0]))
        return;
    lockPath_ = pattern + kLockSuffix;
    lockFd_ = ::open(lockPath_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (lockFd_ < 0 || ::flock(lockFd_, LOCK_EX | LOCK_NB) != 0 || ::ftruncate(lockFd_, 0) != 0 ||
        !WriteMark(lockFd_, kWindowFolderMark)) {
        if (lockFd_ >= 0) {
            ::close(lockFd_);
            ::unlink(lockPath_.c_str());
        }
        lockFd_ = -1;
        ::rmdir(pattern.c_str());
        return;
    }
    path_ = pattern + "/";
}

WorkFolderLease::~WorkFolderLease()
{
    if (lockFd_ < 0)
        return;
    WorkRootLock rootLock(ExtractFilePath(lockPath_));
    // A folder that still holds files keeps them until the next start-up clears it.
    if (::rmdir(path_.c_str()) == 0)
        ::unlink(lockPath_.c_str());
    ::close(lockFd_);
}

// ---------------------------------------------------------------------------------------------
// Disk space

bool QueryDiskSpace(const std::string& folder, DiskSpace& space)
{
    struct statvfs fs;
    if (::statvfs(folder.empty() ? "." : folder.c_str(), &fs) != 0)
        return false;
    space.available = static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
    space.total = static_cast<uint64_t>(fs.f_blocks) * fs.f_frsize;
    return true;
}

uint64_t DiskReserve(uint64_t total)
{
    constexpr uint64_t kLeast = uint64_t(16) << 20, kMost = uint64_t(1) << 30;
    return std::min(std::min(std::max(total / 100, kLeast), kMost), total / 10);
}
