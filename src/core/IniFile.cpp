#include "core/IniFile.h"

#include "image/Exception.h"
#include "core/Files.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A settings file is a few lines. Anything larger is not ours: reading looks at the first part
// only, and writing refuses rather than rewrite (and cut) a file it has not read whole.
constexpr size_t kMaxIniSize = 4 << 20;

// The file as lines, each without its '\n' (a '\r' before it stays in the line, so a file with
// CR LF endings is written back as it came).
struct IniText {
    std::vector<std::string> lines;
    bool endsWithNewline = true;
    bool crlf = false;
};

enum class ReadResult { Ok, Missing, TooLarge };

ReadResult ReadIniText(const std::string& path, IniText& text, bool wholeFile)
{
    // O_NONBLOCK: a FIFO or a device in the settings file's place is refused at once instead of
    // blocking start-up or the exit until someone writes to it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return ReadResult::Missing;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return ReadResult::Missing;
    }
    std::string data(kMaxIniSize + 1, '\0');
    size_t got = 0;
    while (got < data.size()) {
        const ssize_t n = ::read(fd, &data[got], data.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += size_t(n);
    }
    ::close(fd);
    data.resize(got);
    if (data.size() > kMaxIniSize) {
        if (wholeFile)
            return ReadResult::TooLarge;
        data.resize(kMaxIniSize);
    }
    text.lines.clear();
    size_t pos = 0;
    while (pos < data.size()) {
        size_t nl = data.find('\n', pos);
        if (nl == std::string::npos) {
            text.lines.push_back(data.substr(pos));
            break;
        }
        text.lines.push_back(data.substr(pos, nl - pos));
        pos = nl + 1;
    }
    text.endsWithNewline = data.empty() || data.back() == '\n';
    text.crlf = !text.lines.empty() && !text.lines[0].empty() && text.lines[0].back() == '\r' &&
        data.find('\n') != std::string::npos;
    return ReadResult::Ok;
}

std::string Trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return std::string();
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

bool SameIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// "[name]" (blanks around allowed): true with the name.
bool SectionName(const std::string& line, std::string& name)
{
    std::string t = Trim(line);
    if (t.size() < 2 || t[0] != '[')
        return false;
    size_t close = t.find(']');
    if (close == std::string::npos)
        return false;
    name = Trim(t.substr(1, close - 1));
    return true;
}

// "key=value": true with both, blanks around each trimmed.
bool KeyLine(const std::string& line, std::string& key, std::string& value)
{
    size_t eq = line.find('=');
    if (eq == std::string::npos)
        return false;
    key = Trim(line.substr(0, eq));
    value = Trim(line.substr(eq + 1));
    return !key.empty();
}

// Where a section's lines are: its header's index and one past its last line; header npos when
// the section is missing. The first section of that name counts.
struct SectionSpan {
    size_t header = std::string::npos, end = 0;
};

SectionSpan FindSection(const IniText& text, const std::string& section)
{
    SectionSpan span;
    std::string name;
    for (size_t i = 0; i < text.lines.size(); ++i) {
        if (!SectionName(text.lines[i], name))
            continue;
        if (span.header != std::string::npos) {
            span.end = i;
            return span;
        }
        if (SameIgnoringCase(name, section))
            span.header = i;
    }
    span.end = text.lines.size();
    return span;
}

// The line of key within the span, npos when absent.
size_t FindKey(const IniText& text, const SectionSpan& span, const std::string& key,
               std::string* value = nullptr)
{
    std::string k, v;
    for (size_t i = span.header + 1; i < span.end; ++i)
        if (KeyLine(text.lines[i], k, v) && SameIgnoringCase(k, key)) {
            if (value)
                *value = v;
            return i;
        }
    return std::string::npos;
}

// The file to write: a link is written through to the file it names, so a linked settings file
// stays linked.
std::string WriteTarget(const std::string& path)
{
    char buffer[PATH_MAX];
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::realpath(path.c_str(), buffer))
        return buffer;
    return path;
}

// Writes the whole text to a new file beside target and renames it over target, so the settings
// file is at every moment either the old one or the new one.
bool ReplaceFile(const std::string& target, const std::string& data)
{
    struct stat st;
    bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && (!S_ISREG(st.st_mode) || ::access(target.c_str(), W_OK) != 0))
        return false;   // a read-only settings file is not written, as the profile functions do

    std::string name = target + ".XXXXXX";
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    std::string temp(buffer.data());
    bool ok = true;
    const char* p = data.data();
    size_t left = data.size();
    while (ok && left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ok = false;
        else {
            p += n;
            left -= size_t(n);
        }
    }
    mode_t mode = exists ? (st.st_mode & 0777) : 0644;
    ok = ok && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

}   // namespace

bool IniFile::Exists() const { return FileExists(path_); }

std::string IniFile::ReadString(const std::string& section, const std::string& key,
                                const std::string& defaultValue) const
{
    IniText text;
    if (!FileExists(path_) || ReadIniText(ResolvePath(path_), text, false) != ReadResult::Ok)
        return defaultValue;
    SectionSpan span = FindSection(text, section);
    if (span.header == std::string::npos)
        return defaultValue;
    std::string value;
    if (FindKey(text, span, key, &value) == std::string::npos)
        return defaultValue;
    return value;
}

void IniFile::WriteString(const std::string& section, const std::string& key,
                          const std::string& value)
{
    const std::string target = WriteTarget(ResolvePath(path_));
    IniText text;
    struct stat st;
    if (::lstat(target.c_str(), &st) == 0) {
        if (ReadIniText(target, text, true) != ReadResult::Ok)
            throw EWriteError(UnableToWriteMessage(path_));
    }
    const std::string eol = text.crlf ? "\r" : "";   // the '\n' comes with the join below
    const std::string keyLine = key + "=" + value + eol;

    SectionSpan span = FindSection(text, section);
    if (span.header == std::string::npos) {
        text.lines.push_back("[" + section + "]" + eol);
        text.lines.push_back(keyLine);
        text.endsWithNewline = true;
    } else {
        size_t at = FindKey(text, span, key);
        if (at != std::string::npos) {
            text.lines[at] = keyLine;
        } else {
            // After the section's last non-blank line, so a blank line before the next section
            // stays where it is.
            size_t insert = span.end;
            while (insert > span.header + 1 && Trim(text.lines[insert - 1]).empty())
                --insert;
            text.lines.insert(text.lines.begin() + std::ptrdiff_t(insert), keyLine);
            if (insert == text.lines.size() - 1)
                text.endsWithNewline = true;
        }
    }

    std::string data;
    for (size_t i = 0; i < text.lines.size(); ++i) {
        data += text.lines[i];
        if (i + 1 < text.lines.size() || text.endsWithNewline)
            data += '\n';
    }
    if (!ReplaceFile(target, data))
        throw EWriteError(UnableToWriteMessage(path_));
}
