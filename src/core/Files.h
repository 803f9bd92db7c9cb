#pragma once
// Files without regard to letter case, attributes, wildcard copy and delete, the install folder.
#include "core/Progress.h"
#include "core/WorkFolders.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>

// The names of folders by their lower-cased form (the first in byte order for each), kept between
// lookups by whoever resolves page after page in one large folder, which would otherwise be read
// once per page. A remembered name is used only while it still exists, and a name not remembered
// makes the folder be read again, so files added, removed or renamed are always seen: a cache
// saves reading folders, it never changes an answer. The owner decides how long it lives; threads
// may share one.
class FolderNameCache {
public:
    FolderNameCache() = default;
    FolderNameCache(const FolderNameCache&) = delete;
    FolderNameCache& operator=(const FolderNameCache&) = delete;

    // The entry of folder whose name equals name without regard to case (the first in byte order
    // when several do, so the choice never depends on the directory's order).
    bool Find(const std::string& folder, const std::string& name, std::string& found);
    // Folders remembered (at most a few).
    size_t FoldersKept() const;

private:
    static constexpr size_t kFoldersKept = 16;
    mutable std::mutex mutex_;
    std::map<std::string, std::map<std::string, std::string>> folders_;
};

// The exact path when it exists; otherwise each component matched without regard to letter case
// (ASCII), so pages named in one case are found in another. Returns the path unchanged when
// nothing matches. Without a cache, every folder that has to be matched is read afresh.
std::string ResolvePath(const std::string& path, FolderNameCache& names);
std::string ResolvePath(const std::string& path);
// A regular file (through ResolvePath).
bool FileExists(const std::string& path, FolderNameCache& names);
bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);

// Opens a file to be read as a page or a score: a regular file, or a link to one. A FIFO, a
// device or anything else that is not a regular file is refused at once, without blocking on it
// (errno ENODEV). Returns the descriptor (close-on-exec), with the file's status in st, or -1.
int OpenRegularFile(const std::string& path, struct stat& st);

// What the file system says of a file: which file it is and when it last changed.
struct FileStamp {
    uint64_t device = 0, inode = 0, size = 0;
    int64_t modifiedSeconds = 0, modifiedNanoseconds = 0;
    bool operator==(const FileStamp& o) const
    {
        return device == o.device && inode == o.inode && size == o.size && modifiedSeconds == o.modifiedSeconds &&
            modifiedNanoseconds == o.modifiedNanoseconds;
    }
    bool operator!=(const FileStamp& o) const { return !(*this == o); }
};
FileStamp StampOf(const struct stat& st);

// Attributes: read-only is the absence of the owner's write bit; hidden, system and archive have
// no meaning here: they read as 0 and setting them changes nothing. A folder reads faDirectory.
constexpr int faReadOnly = 0x01, faHidden = 0x02, faSysFile = 0x04, faDirectory = 0x10,
              faArchive = 0x20;
int FileGetAttr(const std::string& path);              // -1 when the file does not exist
// Changes only the file of this very name: a link, or a file with other (hard-linked) names,
// is refused with EPERM. 0 on success.
int FileSetAttr(const std::string& path, int attr);

// Wildcard match of a file name: '*' any run, '?' one character, letter case ignored; a pattern
// ending in "*.*" also matches names without a dot.
bool MatchesPattern(const std::string& name, const std::string& pattern);

// Copies every file directly in the pattern's folder whose name matches the pattern's last
// component into folder, under the same names. A link in the pattern's folder is followed when it
// names a regular file; a link to anything else, a FIFO or another special file fails the copy
// (without blocking on it); folders are passed over. Each copy is written to a fresh file renamed
// over the destination name, so whatever stood there (a link, a hard link) is replaced, never
// written through. A file larger than any page (Bitmap::MaxFileBytes) is not read: an empty
// stand-in is copied, which loading refuses as not a valid bitmap. 0 on success; non-zero when
// nothing matched, a copy failed, the destination folder is missing, or it is the pattern's own
// folder (nothing is copied then). The progress window, when given, is told how many bytes of the
// whole have been copied after each block.
// Trailing NUL characters of a request (its C terminators) are ignored.
int ShellCopy(const std::string& pattern, const std::string& folder, ProgressWindow* progressWindow = nullptr);
// Deletes every name directly in the pattern's folder that matches, folders excepted (a link is
// removed itself, never what it names; nothing recurses). 0 on success (also when nothing matched); non-zero when a deletion
// failed or the folder is missing.
int ShellDelete(const std::string& pattern);

// The install folder, with a trailing '/': $FOLIVANT_HOME when set, else
// $XDG_DATA_HOME/talvor/Folivant/ (default ~/.local/share/talvor/Folivant/).
std::string InstallDir();
// Creates the install folder and its Work/ folder when missing, and writes the bundled help file
// ("FoliHelp.hlp", contents given) there when it is absent. Empty helpText: nothing to place.
void PrepareInstallDir(const std::string& helpText);
// Writes the help file ("FoliHelp.hlp") into folder when it is absent there.
void PlaceHelpFile(const std::string& folder, const std::string& helpText);

// Folder part of a path up to and including the last '/' (empty when there is none).
std::string ExtractFilePath(const std::string& path);
// Name part after the last '/'.
std::string ExtractFileName(const std::string& path);
// ASCII a-z upper-cased; other bytes unchanged.
std::string UpperCaseAscii(const std::string& text);
// ASCII A-Z lower-cased; other bytes unchanged.
std::string LowerCaseAscii(const std::string& text);
