#pragma once
// Writing a file so that it is at every moment either the old file or the new one: the new bytes
// go to a fresh file in the same folder, which is renamed over the target only once it is whole.
// A link standing at the target's name is replaced, never written through; a hard link to the
// old file keeps the old bytes. Plain C++ and POSIX, no Qt.
#include <cstddef>
#include <string>
#include <sys/types.h>

class ReplacementFile {
public:
    // Creates the fresh file beside target (named ".folivant-new-*"). Check Ok() before writing.
    explicit ReplacementFile(const std::string& target);
    // Removes the fresh file unless Commit succeeded.
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    bool Ok() const { return fd_ >= 0 && ok_; }
    int Descriptor() const { return fd_; }
    // Appends bytes; false (and the file is spoiled) when the write fails, a full disk included.
    bool Write(const void* data, size_t size);
    // Gives the new file its mode, flushes it to disk when durable, and renames it over the
    // target. False when any of that fails; the target is then untouched.
    bool Commit(mode_t mode, bool durable = true);

private:
    std::string target_;
    std::string temp_;
    int fd_ = -1;
    bool ok_ = true;
    bool committed_ = false;
};

// The whole of data as the new contents of target, through a ReplacementFile. The new file takes
// the mode of the regular file it replaces, else 0666 less the process's umask. False on failure,
// with the old file whole.
bool ReplaceFileContents(const std::string& target, const void* data, size_t size);

// The permission bits a new file gets from open(..., 0666) under the current umask.
mode_t DefaultFileMode();
