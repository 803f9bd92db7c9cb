#pragma once
// What the viewer remembers of each score between runs: the page last shown and the Segno and Coda
// pages. One small text file in the user's state folder holds it for the scores opened last, most
// recent first; nothing is ever written beside a score.
//
// A score is known by its path and by what the file system says of its file (size, modification
// time, inode): a score saved over or replaced is a new score and starts from page 1.
//
// The file, one score a line, fields split by tabs, the path last:
//   <page> <segno> <coda> <size> <mtime-ns> <inode> <path>
// page is the 0-based index of the page shown first; segno and coda are page numbers, 0 for a box
// never set. Lines that do not read so are passed over.
#include <cstdint>
#include <string>
#include <vector>

struct ScoreIdentity {
    std::string path;   // absolute
    uint64_t size = 0, inode = 0;
    int64_t modifiedNs = 0;
    bool operator==(const ScoreIdentity& o) const
    {
        return path == o.path && size == o.size && inode == o.inode && modifiedNs == o.modifiedNs;
    }
};

struct ScoreMarks {
    int pageIndex = 0;
    int segno = 0, coda = 0;   // 0: not set
    bool operator==(const ScoreMarks& o) const
    {
        return pageIndex == o.pageIndex && segno == o.segno && coda == o.coda;
    }
};

// Where the state file lives: $FOLIVANT_HOME/ScoreState.txt when FOLIVANT_HOME is set, else
// $XDG_STATE_HOME/talvor/Folivant/ScoreState.txt (default ~/.local/state/talvor/Folivant/).
std::string ScoreStatePath();

// The identity of a score file as it stands; false when it is no readable regular file or its path
// cannot be kept on one line.
bool IdentifyScore(const std::string& path, ScoreIdentity& identity);

class ScoreStateFile {
public:
    static constexpr size_t kMaxScores = 200;
    // At most this much of the file is read: 200 lines of long paths fit many times over.
    static constexpr size_t kMaxFileBytes = 1 << 20;

    explicit ScoreStateFile(std::string path) : path_(std::move(path)) {}

    // The marks kept for the score; false when it is not known.
    bool Find(const ScoreIdentity& score, ScoreMarks& marks);
    // Keeps the marks for the score, as the most recent, and writes the file (its folder made
    // when missing; a fresh file renamed into place). False when it could not be written; what
    // was kept before stays.
    bool Remember(const ScoreIdentity& score, const ScoreMarks& marks);

private:
    struct Row {
        ScoreIdentity score;
        ScoreMarks marks;
    };
    void Load();
    std::string path_;
    bool loaded_ = false;
    std::vector<Row> rows_;
};
