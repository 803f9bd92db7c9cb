// The settings file: profile-style reads with defaults, single-key writes that keep the rest of
// the file, and writes that fail with the standard message.
#include "image/Exception.h"
#include "core/IniFile.h"
#include "support/TestFiles.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

TEST(IniFile, MissingFileGivesTheDefaults)
{
    TempDir tmp;
    // The constructor only gets a path in a fresh folder; the file need not exist for the object
    // to be built or read from.
    IniFile ini(tmp.File("Folivant.ini"));
    EXPECT_FALSE(ini.Exists());
    EXPECT_EQ(ini.ReadString("Folivant", "DisplayMode", "0"), "0");
    EXPECT_FALSE(fs::exists(tmp.File("Folivant.ini")));   // reading never creates it
}

TEST(IniFile, ReadsKeysWithoutRegardToCase)
{
    TempDir tmp;
    // The text mixes LF and CRLF endings and pads names and values with blanks. "[ folivant ]"
    // still matches "Folivant", and "  displaymode =  3  \r\n" yields "3", with the blanks and the
    // carriage return dropped. "Note=a = b" is split at its first equals sign only, so the value
    // keeps the second one.
    WriteText(tmp.File("Folivant.ini"),
              "; kept by the player\n"
              "DisplayMode=9\n"            // before any section: belongs to none
              "[Other]\n"
              "MoveAlm=7\n"
              "[ folivant ]\r\n"
              "  displaymode =  3  \r\n"
              "CaptionDispSet=\r\n"
              "Note=a = b\n"
              "[Folivant]\n"               // a second section of that name is not looked at
              "MoveAlm=5\n");
    IniFile ini(tmp.File("Folivant.ini"));
    EXPECT_TRUE(ini.Exists());
    // The default "ERROR" occurs nowhere in the file, so a fallback can't be mistaken for a stored
    // value. MoveAlm must give it although 7 and 5 stand under other headers.
    struct Case {
        const char *section, *key, *expected;
    } cases[] = {
        {"Folivant", "DisplayMode", "3"},
        {"FOLIVANT", "DISPLAYMODE", "3"},
        {"Folivant", "CaptionDispSet", ""},   // present but empty: the empty text
        {"Folivant", "MoveAlm", "ERROR"},     // missing key in an existing file
        {"Folivant", "Note", "a = b"},
        {"Other", "MoveAlm", "7"},
        {"Missing", "DisplayMode", "ERROR"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ini.ReadString(c.section, c.key, "ERROR"), c.expected) << c.section << "/" << c.key;
}

TEST(IniFile, WriteChangesOneLineAndKeepsTheRest)
{
    TempDir tmp;
    const std::string text = "; comment\n"
                             "[Other]\n"
                             "DisplayMode=keep\n"
                             "\n"
                             "[FOLIVANT]\n"
                             "displaymode = 2\n"
                             "MoveAlm=0\n"
                             "\n"
                             "[Last]\n"
                             "x=1";   // no newline at the end
    WriteText(tmp.File("Folivant.ini"), text);
    IniFile ini(tmp.File("Folivant.ini"));
    // The matched line is written anew in the caller's spelling, "displaymode = 2" becoming
    // "DisplayMode=4", while the header stays "[FOLIVANT]" and the same key under "[Other]" is
    // untouched.
    ini.WriteString("Folivant", "DisplayMode", "4");
    // A new key goes after the section's last entry, before the blank line that separates it from
    // "[Last]".
    ini.WriteString("Folivant", "CaptionDispSet", "1");
    // The unterminated "x=1" has to get its newline first, or the two entries would run together
    // as "x=1y=2".
    ini.WriteString("Last", "y", "2");
    EXPECT_EQ(ReadText(tmp.File("Folivant.ini")), "; comment\n"
                                                  "[Other]\n"
                                                  "DisplayMode=keep\n"
                                                  "\n"
                                                  "[FOLIVANT]\n"
                                                  "DisplayMode=4\n"
                                                  "MoveAlm=0\n"
                                                  "CaptionDispSet=1\n"
                                                  "\n"
                                                  "[Last]\n"
                                                  "x=1\n"
                                                  "y=2\n");
    // Only the settings file itself is left in the folder (the temporary one is renamed over it).
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.Path()), fs::directory_iterator()), 1);
}

TEST(IniFile, WriteCreatesTheFileAndTheSection)
{
    TempDir tmp;
    IniFile ini(tmp.File("Folivant.ini"));
    // This first write creates both file and header; the next two must find that section and
    // append to it in call order.
    ini.WriteString("Folivant", "DisplayMode", "0");
    ini.WriteString("Folivant", "MoveAlm", "ERROR");
    // An empty value is stored as a bare "CaptionDispSet=", which reads back as empty text and not
    // as the default.
    ini.WriteString("Folivant", "CaptionDispSet", "");
    EXPECT_EQ(ReadText(tmp.File("Folivant.ini")),
              "[Folivant]\nDisplayMode=0\nMoveAlm=ERROR\nCaptionDispSet=\n");
    EXPECT_EQ(ini.ReadString("Folivant", "CaptionDispSet", "ERROR"), "");

    WriteText(tmp.File("Dos.ini"), "[Other]\r\nA=1\r\n");
    IniFile dos(tmp.File("Dos.ini"));
    // Added lines take the file's own CRLF ending, for the new header as well as the key.
    dos.WriteString("Folivant", "MoveAlm", "1");
    EXPECT_EQ(ReadText(tmp.File("Dos.ini")), "[Other]\r\nA=1\r\n[Folivant]\r\nMoveAlm=1\r\n");
    EXPECT_EQ(dos.ReadString("Folivant", "MoveAlm", "ERROR"), "1");
}

TEST(IniFile, WriteFailureRaisesUnableToWrite)
{
    TempDir tmp;
    // The parent folder is absent, and a write does not create it.
    const std::string path = tmp.File("NoFolder") + "/Folivant.ini";
    IniFile ini(path);
    // A try block is used here because the message, which must name the full path, is checked
    // along with the type.
    try {
        ini.WriteString("Folivant", "DisplayMode", "0");
        FAIL() << "no error raised";
    } catch (const EWriteError& e) {
        EXPECT_EQ(e.Message(), "Unable to write to " + path);
    }
    // A folder standing where the file should be.
    fs::create_directory(tmp.File("Folivant.ini"));
    IniFile blocked(tmp.File("Folivant.ini"));
    EXPECT_THROW(blocked.WriteString("Folivant", "MoveAlm", "1"), EWriteError);
    EXPECT_EQ(blocked.ReadString("Folivant", "MoveAlm", "ERROR"), "ERROR");

    // A FIFO in the file's place is refused at once, never waited on, and left as it is.
    ASSERT_EQ(::mkfifo(tmp.File("fifo.ini").c_str(), 0644), 0);
    IniFile fifo(tmp.File("fifo.ini"));
    EXPECT_FALSE(fifo.Exists());
    EXPECT_EQ(fifo.ReadString("Folivant", "MoveAlm", "ERROR"), "ERROR");
    EXPECT_THROW(fifo.WriteString("Folivant", "MoveAlm", "1"), EWriteError);
    // A temporary file renamed over this path would have replaced the FIFO with a regular file.
    EXPECT_TRUE(fs::is_fifo(tmp.File("fifo.ini")));
}

TEST(IniFile, BinaryOrHugeFilesAreReadSafelyAndNotCutByAWrite)
{
    TempDir tmp;
    std::vector<uint8_t> junk(100000);
    // The bytes come from a formula, so each run reads the same junk; byte 0 is zero and byte 1 is
    // 239.
    for (size_t i = 0; i < junk.size(); ++i)
        junk[i] = uint8_t((i * 7919u) ^ (i >> 3));
    std::string junkText(junk.begin(), junk.end());
    // The newline before the header ends the junk's last line, so that "[Folivant]" starts a line
    // of its own.
    WriteText(tmp.File("Junk.ini"), junkText + "\n[Folivant]\nMoveAlm=0\n");
    IniFile bad(tmp.File("Junk.ini"));
    EXPECT_EQ(bad.ReadString("Folivant", "MoveAlm", "ERROR"), "0");
    EXPECT_EQ(bad.ReadString("Folivant", "DisplayMode", "ERROR"), "ERROR");

    // With the 25 bytes of the head this makes 8388633 bytes, and the wanted key lies at the very
    // start, where a read still finds it.
    std::string huge(8u << 20, 'x');
    const std::string head = "[Folivant]\nDisplayMode=1\n";
    WriteText(tmp.File("Huge.ini"), head + huge);
    IniFile big(tmp.File("Huge.ini"));
    EXPECT_EQ(big.ReadString("Folivant", "DisplayMode", "ERROR"), "1");
    EXPECT_THROW(big.WriteString("Folivant", "DisplayMode", "2"), EWriteError);
    // An unchanged size shows that the tail was not cut off. Swapping "1" for "2" would keep the
    // size too, so the exception above is what proves the refusal.
    EXPECT_EQ(fs::file_size(tmp.File("Huge.ini")), head.size() + huge.size());
}

}   // namespace
