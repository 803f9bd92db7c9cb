/*
 * Replaces a file by writing a temporary neighbour and renaming it. The constructor opens the
 * neighbour, Write appends to it, and Commit sets the mode, syncs, closes and renames, in that
 * order. A failed write clears ok_, which later Write and Commit calls check, so the final result
 * covers the whole sequence.
 */
#include "image/FileReplace.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Keeps the slash: "a/b.txt" gives "a/", and a bare name gives an empty folder, so the new file is
// relative to the current directory too.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A name no other writer in this or another process picks at the same moment; O_EXCL settles
// the rare clash.
std::string FreshName(const std::string& folder, unsigned attempt)
{
    static std::atomic<unsigned> counter{0};
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, "%d-%u-%llx-%u", int(::getpid()), counter.fetch_add(1),
                  static_cast<unsigned long long>(ticks), attempt);
    return folder + ".folivant-new-" + suffix;
}

}   // namespace

mode_t DefaultFileMode()
{
    // The umask can only be read by setting it; the status file shows it without a change.
    std::ifstream status("/proc/self/status");
    std::string line;
    // The value is octal: a umask of 0022 gives 0666 & ~0022 = 0644.
    while (std::getline(status, line))
        if (line.compare(0, 6, "Umask:") == 0)
            return mode_t(0666 & ~std::stoul(line.substr(6), nullptr, 8));
    return 0644;
}

ReplacementFile::ReplacementFile(const std::string& target) : target_(target)
{
    const std::string folder = FolderOf(target);
    for (unsigned attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        temp_ = FreshName(folder, attempt);
        fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // Only a name clash earns another attempt; after any other error fd_ stays negative and
        // Ok() is false.
        if (fd_ < 0 && errno != EEXIST)
            break;
    }
    if (fd_ < 0)
        temp_.clear();
}

ReplacementFile::~ReplacementFile()
{
    if (fd_ >= 0)
        ::close(fd_);
    if (!committed_ && !temp_.empty())
        ::unlink(temp_.c_str());
}

bool ReplacementFile::Write(const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (ok_ && fd_ >= 0 && size > 0) {
        // A write may take only part: if 4 of 10 bytes go out, p moves on by 4 and 6 remain.
        const ssize_t n = ::write(fd_, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok_ = false;
            break;
        }
        p += n;
        size -= size_t(n);
    }
    return Ok();
}

bool ReplacementFile::Commit(mode_t mode, bool durable)
{
    if (!Ok())
        return false;
    bool ok = ::fchmod(fd_, mode & 07777) == 0;
    ok = ok && (!durable || ::fsync(fd_) == 0);
    // close stands before the && so the descriptor is released even when an earlier step failed.
    ok = (::close(fd_) == 0) && ok;
    fd_ = -1;
    ok = ok && ::rename(temp_.c_str(), target_.c_str()) == 0;
    committed_ = ok;
    ok_ = ok;
    return ok;
}

bool ReplaceFileContents(const std::string& target, const void* data, size_t size)
{
    struct stat st;
    // lstat does not follow a link, so a link at the target gets the default mode, not that of the
    // file it points to.
    const mode_t mode = (::lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ? (st.st_mode & 0777)
                                                                                   : DefaultFileMode();
    ReplacementFile file(target);
    return file.Write(data, size) && file.Commit(mode);
}
