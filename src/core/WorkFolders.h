#pragma once
// The folders the program writes into and what it leaves there while it works: each window's
// work folder, hidden folders of files made before they are moved into place, and fresh files of
// writes not yet renamed. Everything the program leaves behind is marked as its own, so that a
// later run removes what a killed or crashed one left, and nothing else: a folder without the
// program's mark is never touched, removal never follows a link and never leaves the folder (or
// the file system) it started in.
#include <cstdint>
#include <memory>
#include <string>

// The work folder of one window: a folder of its own, "window-XXXXXX/" under the shared work
// folder (InstallDir() + "Work/"), so two windows on one install folder never touch each other's
// copies. Its lock file "window-XXXXXX.lock" beside it is the program's mark on the folder and
// is locked for as long as the lease lives; a window that was killed leaves the lock free, and the
// next lease taken on the same work folder removes what it left behind (RemoveAbandonedWorkFolders).
class WorkFolderLease {
public:
    explicit WorkFolderLease(const std::string& workRoot);
    // Removes the folder when it is empty and gives the lock up.
    ~WorkFolderLease();
    WorkFolderLease(const WorkFolderLease&) = delete;
    WorkFolderLease& operator=(const WorkFolderLease&) = delete;

    // The folder with a trailing '/'; empty when it could not be made (no work folder).
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    std::string lockPath_;
    int lockFd_ = -1;
};

// What the lock file beside a window folder holds: the mark that makes the folder the program's.
extern const char* const kWindowFolderMark;

// Removes the window folders under workRoot that carry the program's mark and that no running
// window holds, with everything in them (folders inside included; links are removed, never
// followed), and the temporary files of writes that never finished. A folder named like a window
// folder without the mark is left alone.
void RemoveAbandonedWorkFolders(const std::string& workRoot);

// A hidden folder of the program's own inside a parent folder, ".folivant-import-XXXXXX/", for
// files made before they are moved into place. A mark file inside it, locked for as long as the
// object lives, makes it the program's; once its maker is gone (ended or killed) the next
// RemoveAbandonedTemporaries on the parent removes it. The object removes it, with whatever is
// still in it, when it goes.
class TemporaryFolder {
public:
    // nullptr when the folder cannot be made (no such parent, no permission, no space).
    static std::unique_ptr<TemporaryFolder> Create(const std::string& parent);
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    // The folder with a trailing '/'.
    const std::string& Path() const { return path_; }
    // Removes the folder and everything in it now (also from another thread than the one that
    // writes into it: a file that appears meanwhile is removed by a second pass, or by the next run).
    void Remove();

private:
    TemporaryFolder(std::string path, int markFd) : path_(std::move(path)), markFd_(markFd) {}
    std::string path_;
    int markFd_;
};

// Removes from folder (its own entries, nothing above it) what runs that have ended left there:
// temporary folders whose mark no process holds, and fresh files of unfinished writes
// (".folivant-new-<process>-...") whose process no longer runs. Anything else stays.
void RemoveAbandonedTemporaries(const std::string& folder);
// Removes from folder the fresh files of unfinished writes of this very process: what a signal
// handler's thread clears before the process ends.
void RemoveOwnTemporaries(const std::string& folder);

// Removes path and, when it is a folder, everything under it, without following links (a link is
// removed itself) and without descending into another file system mounted inside. True when
// nothing is left.
bool RemoveTree(const std::string& path);

// The space of the file system that holds folder: bytes this user may still write, and its size.
struct DiskSpace {
    uint64_t available = 0;
    uint64_t total = 0;
};
bool QueryDiskSpace(const std::string& folder, DiskSpace& space);
// The space a write must leave free on a file system of the given size: 1 % of it, at least
// 16 MiB and at most 1 GiB, and never more than a tenth of it.
uint64_t DiskReserve(uint64_t total);
