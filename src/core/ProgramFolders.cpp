/*
 * Works out from the environment where settings, cache and work files belong, and moves the
 * contents of the old install folder there. CurrentProgramFolders builds paths that end in '/',
 * and TakeOverOldInstallFolder relies on that slash when it appends names to them. Settings, work
 * entries and the help file are dealt with first, because the old folder itself is removed only
 * once it is empty. An entry that cannot be moved stays where it is and is listed with its reason
 * in the returned FolderMove.
 */
#include "core/ProgramFolders.h"

#include "core/Files.h"
#include "core/FileDescriptor.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <pwd.h>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// An unset variable and an empty one both give "", so callers need only test empty().
std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Empty text stays empty: adding a slash would turn "no folder" into the root folder.
std::string Slashed(const std::string& folder) { return folder.empty() || folder.back() == '/' ? folder : folder + "/"; }

// An XDG base folder: the variable when it is absolute, else HOME + fallback.
std::string XdgFolder(const char* variable, const char* fallback)
{
    const std::string value = Env(variable);
    // A relative value is ignored like an unset one. With HOME=/home/u, "conf" as XDG_CONFIG_HOME
    // gives "/home/u/.config/", while "/srv/conf" gives "/srv/conf/".
    if (!value.empty() && value[0] == '/')
        return Slashed(value);
    std::string home = Env("HOME");
    if (home.empty()) {
        const passwd* pw = ::getpwuid(::getuid());
        home = pw && pw->pw_dir ? pw->pw_dir : "";
    }
    return Slashed(home) + fallback;
}

bool ReadBytes(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Writes the bytes to path through a fresh file renamed into place; true once they read back the same.
bool WriteBytes(const std::string& path, const std::string& bytes)
{
    // The fresh file lies in the same folder because rename cannot cross file systems; the process
    // id keeps two running programs from sharing it.
    const std::string fresh = path + ".folivant-new-" + std::to_string(::getpid());
    {
        std::ofstream out(fresh, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Flushing brings a write error to light before the rename, while path is still untouched.
        out.flush();
        if (!out) {
            ::unlink(fresh.c_str());
            return false;
        }
    }
    if (::rename(fresh.c_str(), path.c_str()) != 0) {
        ::unlink(fresh.c_str());
        return false;
    }
    std::string back;
    return ReadBytes(path, back) && back == bytes;
}

// A window of a running program holds the lock file beside its work folder.
bool HeldByARunningWindow(const std::string& lockFile)
{
    FileDescriptor fd(::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (fd.get() < 0)
        return false;
    // LOCK_NB makes this a probe that never waits. Only EWOULDBLOCK means held; a lock file that
    // is missing or cannot be opened counts as not held.
    return ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
}

// Maps a window's folder and its lock file to the same lock: "window-7" and "window-7.lock" both
// give oldWork + "window-7.lock", so a running window keeps both.
bool IsWindowEntry(const std::string& name, std::string& lockFile, const std::string& oldWork)
{
    if (name.rfind("window-", 0) != 0)
        return false;
    const std::string base = name.size() > 5 && name.compare(name.size() - 5, 5, ".lock") == 0
        ? name.substr(0, name.size() - 5)
        : name;
    lockFile = oldWork + base + ".lock";
    return true;
}

void MoveWork(const std::string& oldWork, const std::string& newWork, FolderMove& move)
{
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(oldWork, error)))
        return;
    fs::create_directories(newWork, error);
    // The names are collected first, since the loop below removes entries from the folder being
    // listed.
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(oldWork, error))
        entries.push_back(entry.path());
    for (const fs::path& entry : entries) {
        const std::string name = entry.filename().string();
        // The work folder's own lock holds nothing: it goes unless a running program holds it.
        if (name == ".folivant-lock") {
            if (!HeldByARunningWindow(entry.string()))
                ::unlink(entry.c_str());
            continue;
        }
        std::string lockFile;
        if (IsWindowEntry(name, lockFile, oldWork) && HeldByARunningWindow(lockFile)) {
            move.left.push_back(entry.string() + ": a running window's work folder");
            continue;
        }
        const fs::path target = fs::path(newWork) / name;
        std::error_code copyError;
        // symlink_status sees the link itself, so even a dangling link at the target counts as
        // existing and is not replaced.
        if (fs::exists(fs::symlink_status(target, copyError))) {
            move.left.push_back(entry.string() + ": " + target.string() + " exists");
            continue;
        }
        // Copying, unlike a rename, also works when the old and new folders are on different file
        // systems.
        fs::copy(entry, target, fs::copy_options::recursive | fs::copy_options::copy_symlinks, copyError);
        if (copyError) {
            // Nothing stood at target before the copy, so this clears only the partial result; the
            // original is still whole.
            RemoveTree(target.string());
            move.left.push_back(entry.string() + ": " + copyError.message());
            continue;
        }
        RemoveTree(entry.string());
        ++move.workEntriesMoved;
    }
    fs::remove(oldWork, error);   // only when empty
}

}   // namespace

ProgramFolders CurrentProgramFolders()
{
    ProgramFolders folders;
    const std::string home = Env("FOLIVANT_HOME");
    if (!home.empty()) {
        // With FOLIVANT_HOME=/opt/f, settings and cache are both "/opt/f/" and work is
        // "/opt/f/Work/". oldInstall is not set here, and an empty one makes
        // TakeOverOldInstallFolder return at once.
        folders.settings = folders.cache = Slashed(home);
        folders.work = folders.cache + "Work/";
        return folders;
    }
    folders.settings = XdgFolder("XDG_CONFIG_HOME", ".config/") + "talvor/";
    folders.cache = XdgFolder("XDG_CACHE_HOME", ".cache/") + "talvor/Folivant/";
    folders.work = folders.cache + "Work/";
    folders.oldInstall = XdgFolder("XDG_DATA_HOME", ".local/share/") + "talvor/Folivant/";
    return folders;
}

FolderMove TakeOverOldInstallFolder(const ProgramFolders& folders, const std::string& bundledHelp)
{
    FolderMove move;
    std::error_code error;
    if (folders.oldInstall.empty() || !fs::is_directory(fs::symlink_status(folders.oldInstall, error)))
        return move;

    const std::string oldSettings = folders.oldInstall + "Folivant.ini";
    const std::string newSettings = folders.settings + "Folivant.ini";
    if (fs::is_regular_file(fs::symlink_status(oldSettings, error))) {
        std::string bytes;
        if (fs::exists(fs::symlink_status(newSettings, error))) {
            move.left.push_back(oldSettings + ": " + newSettings + " exists");
        } else if (!ReadBytes(oldSettings, bytes)) {
            // The comma runs create_directories first and ignores its error, because WriteBytes
            // fails anyway if the folder is missing. The old settings are deleted only after the
            // new file has read back the same.
            move.left.push_back(oldSettings + ": cannot be read");
        } else if (fs::create_directories(folders.settings, error), !WriteBytes(newSettings, bytes)) {
            ::unlink(newSettings.c_str());
            move.left.push_back(oldSettings + ": cannot be written to " + newSettings);
        } else {
            ::unlink(oldSettings.c_str());
            move.settingsMoved = true;
        }
    }

    MoveWork(folders.oldInstall + "Work/", folders.work, move);

    const std::string oldHelp = folders.oldInstall + "FoliHelp.hlp";
    std::string help;
    // A help file that differs from a non-empty bundledHelp is kept, which also keeps the old
    // folder, and the loop below lists it.
    if (ReadBytes(oldHelp, help) && (help == bundledHelp || bundledHelp.empty()))
        ::unlink(oldHelp.c_str());

    move.oldFolderRemoved = fs::remove(folders.oldInstall, error);   // only when empty
    if (!move.oldFolderRemoved && fs::exists(folders.oldInstall, error))
        for (const auto& entry : fs::directory_iterator(folders.oldInstall, error))
            if (entry.path().filename() != "Work" && entry.path().filename() != "Folivant.ini")
                move.left.push_back(entry.path().string() + ": not the program's");
    return move;
}
