#pragma once
// A concert programme: a plain UTF-8 text file (NAME.setlist) naming the scores played in a row,
// one a line. A path is taken as written when absolute, else from the programme file's folder;
// blank lines and lines starting with '#' (after leading blanks) are skipped. The file is read
// only when it is a regular file within kSetlistMaxBytes, and its pieces are at most
// kSetlistMaxPieces: anything else is refused as a whole with the reason.
#include <cstddef>
#include <string>
#include <vector>

constexpr size_t kSetlistMaxBytes = 64 * 1024;
constexpr int kSetlistMaxPieces = 200;

struct SetlistPiece {
    std::string path;   // the score's file, as the viewer opens it
    std::string name;   // its file name without the extension, as the title shows it
    int line = 0;       // the line of the programme file it was read from, from 1
};

struct Setlist {
    enum class Problem {
        None,
        NotAFile,      // a folder, a FIFO, a device
        Unreadable,    // missing, or no permission
        TooLarge,      // more than kSetlistMaxBytes
        NotText,       // a NUL byte or bytes that are no UTF-8
        TooManyPieces, // more than kSetlistMaxPieces
        NoPieces,      // nothing but comments and blank lines
    };
    Problem problem = Problem::None;
    std::vector<SetlistPiece> pieces;
};

// The file names a concert programme (by its extension, without regard to letter case).
bool IsSetlistFile(const std::string& path);

// Reads a programme file; pieces is empty whenever problem is set.
Setlist ReadSetlist(const std::string& path);
// The pieces of a programme's text, read as from a file in folder (trailing '/').
Setlist ParseSetlist(const std::string& text, const std::string& folder);
