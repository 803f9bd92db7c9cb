/*
 * Turns the text of a programme file into the ordered list of scores to play, or into one reason
 * for refusing it. ReadSetlist opens the file, bounds its size and reads its bytes, then hands
 * them with the file's folder to ParseSetlist, which checks the encoding and splits the lines. A
 * refusal leaves pieces empty, so callers never see half a programme. No state is kept between
 * calls.
 */
#include "viewer/Setlist.h"

#include "core/FileDescriptor.h"
#include "core/Files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Every byte sequence is well-formed UTF-8 (no overlong forms, no surrogates, nothing past
// U+10FFFF) and holds no NUL.
bool IsUtf8Text(const std::string& text)
{
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const unsigned c = s[i];
        if (c == 0)
            return false;
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t extra = 0;
        unsigned lowest = 0;
        if ((c & 0xe0) == 0xc0) {
            extra = 1;
            lowest = 0x80;
        } else if ((c & 0xf0) == 0xe0) {
            extra = 2;
            lowest = 0x800;
        } else if ((c & 0xf8) == 0xf0) {
            extra = 3;
            lowest = 0x10000;
        } else {
            return false;
        }
        if (i + extra >= n)
            return false;
        // The shift keeps just the payload bits of the lead byte: 0x1f for a two-byte form, 0x0f
        // for three, 0x07 for four.
        unsigned code = c & (0x3f >> extra);
        for (size_t k = 1; k <= extra; ++k) {
            if ((s[i + k] & 0xc0) != 0x80)
                return false;
            code = (code << 6) | (s[i + k] & 0x3f);
        }
        // The bytes C0 80 decode to 0, below the 0x80 a two-byte form must reach, so they are
        // refused as overlong.
        if (code < lowest || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
        i += extra + 1;
    }
    return true;
}

std::string Trim(const std::string& s)
{
    // '\r' is among the blanks so that lines ending in CRLF leave no stray character on the path.
    const char* blanks = " \t\r\f\v";
    const size_t first = s.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

std::string Stem(const std::string& path)
{
    std::string name = ExtractFileName(path);
    const size_t dot = name.rfind('.');
    // A dot in first place is kept, so ".bmp" does not become an empty name; "Etude.2.pdf" gives
    // "Etude.2".
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name;
}

}  // namespace

bool IsSetlistFile(const std::string& path)
{
    const std::string ext = ".setlist";
    // The length test comes first because the subtraction would wrap on a shorter path.
    return path.size() > ext.size() && LowerCaseAscii(path.substr(path.size() - ext.size())) == ext;
}

Setlist ParseSetlist(const std::string& text, const std::string& folder)
{
    Setlist list;
    if (!IsUtf8Text(text)) {
        list.problem = Setlist::Problem::NotText;
        return list;
    }
    size_t start = 0;
    // A byte order mark some editors write is no part of the first line.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        start = 3;
    // With <=, a text ending in '\n' yields one last empty line, which is skipped; start then
    // becomes size + 1 and ends the loop. Skipped lines still count towards line.
    for (int line = 1; start <= text.size(); ++line) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string entry = Trim(text.substr(start, end - start));
        start = end + 1;
        if (entry.empty() || entry[0] == '#')
            continue;
        if (static_cast<int>(list.pieces.size()) == kSetlistMaxPieces) {
            list.problem = Setlist::Problem::TooManyPieces;
            list.pieces.clear();
            return list;
        }
        SetlistPiece piece;
        piece.path = entry[0] == '/' ? entry : folder + entry;
        piece.name = Stem(entry);
        piece.line = line;
        list.pieces.push_back(std::move(piece));
    }
    if (list.pieces.empty())
        list.problem = Setlist::Problem::NoPieces;
    return list;
}

Setlist ReadSetlist(const std::string& path)
{
    Setlist list;
    struct stat st {};
    const FileDescriptor fd(OpenRegularFile(path, st));
    if (fd.get() < 0) {
        // errno is tested before DirectoryExists, whose own system calls could overwrite it.
        list.problem = errno == ENODEV || DirectoryExists(path) ? Setlist::Problem::NotAFile : Setlist::Problem::Unreadable;
        return list;
    }
    if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > kSetlistMaxBytes) {
        list.problem = Setlist::Problem::TooLarge;
        return list;
    }
    // Read up to one byte past the cap: a file that grew since its status was taken is refused too.
    std::string text(kSetlistMaxBytes + 1, '\0');
    size_t got = 0;
    while (got < text.size()) {
        // A read may return fewer bytes than asked, so each one continues at got until the end of
        // the file or a full buffer.
        const ssize_t n = ::read(fd.get(), &text[got], text.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            list.problem = Setlist::Problem::Unreadable;
            return list;
        }
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    if (got > kSetlistMaxBytes) {
        list.problem = Setlist::Problem::TooLarge;
        return list;
    }
    text.resize(got);
    return ParseSetlist(text, ExtractFilePath(path));
}
