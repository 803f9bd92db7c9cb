#pragma once
// Files without regard to letter case, attributes, wildcard copy and delete, the install folder.
#include <string>

// The exact path when it exists; otherwise each component matched without regard to letter case
// (ASCII), so pages named in one case are found in another. Returns the path unchanged when
// nothing matches.
std::string ResolvePath(const std::string& path);
bool FileExists(const std::string& path);   // a regular file (through ResolvePath)
bool DirectoryExists(const std::string& path);

// Attributes: read-only is the absence of the owner's write bit; hidden, system and archive have
// no meaning here and read as 0 (archive is kept if a caller sets it: FileGetAttr reports it for
// the rest of the run, until the file is deleted or replaced by ShellDelete/ShellCopy). A folder
// reads faDirectory.
constexpr int faReadOnly = 0x01, faHidden = 0x02, faSysFile = 0x04, faDirectory = 0x10,
              faArchive = 0x20;
int FileGetAttr(const std::string& path);              // -1 when the file does not exist
int FileSetAttr(const std::string& path, int attr);    // 0 on success

// Wildcard match of a file name: '*' any run, '?' one character, letter case ignored; a pattern
// ending in "*.*" also matches names without a dot.
bool MatchesPattern(const std::string& name, const std::string& pattern);

// Copies every regular file directly in the pattern's folder whose name matches the pattern's
// last component into folder, under the same names (replacing files there). Never follows links
// out of the folder; links in it are skipped, and a link at a destination name is replaced, never
// written through. 0 on success; non-zero when nothing matched, a copy failed or the destination
// folder is missing. A file copied onto itself counts as copied. A copy that takes more than half
// a second shows a progress window (when there is a window system).
// Trailing NUL characters of a request (its C terminators) are ignored.
int ShellCopy(const std::string& pattern, const std::string& folder);
// Deletes every regular file directly in the pattern's folder that matches (links are left
// alone, nothing recurses). 0 on success (also when nothing matched); non-zero when a deletion
// failed or the folder is missing.
int ShellDelete(const std::string& pattern);

// The install folder, with a trailing '/': $FOLIVANT_HOME when set, else
// $XDG_DATA_HOME/talvor/Folivant/ (default ~/.local/share/talvor/Folivant/).
std::string InstallDir();
// Creates the install folder and its Work/ folder when missing, and writes the bundled help file
// ("FoliHelp.hlp", contents given) there when it is absent. Empty helpText: nothing to place.
void PrepareInstallDir(const std::string& helpText);

// Folder part of a path up to and including the last '/' (empty when there is none).
std::string ExtractFilePath(const std::string& path);
// Name part after the last '/'.
std::string ExtractFileName(const std::string& path);
// ASCII a-z upper-cased; other bytes unchanged.
std::string UpperCaseAscii(const std::string& text);
