// Pages kept between runs: a second import of the same file converts nothing, a changed file is
// converted afresh, a damaged entry is never used, and the folder keeps to its size.
#include "import/PageCache.h"

#include "support/ScoreFiles.h"
#include "support/TestFiles.h"

#include <QColor>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

const std::vector<QColor> kFirst = {QColor(200, 40, 40), QColor(40, 200, 40), QColor(40, 40, 200)};
const std::vector<QColor> kSecond = {QColor(10, 10, 10), QColor(90, 90, 200), QColor(250, 200, 0)};

class PageCacheTest : public ::testing::Test {
protected:
    PageCacheTest()
    {
        options.dpi = 72;
        options.cacheFolder = cache.Str() + "/";
    }

    // Imports file into a fresh folder and commits it; the pages it converted, and the folder.
    int Import(const std::string& file, std::string* folder = nullptr)
    {
        works.push_back(std::make_unique<TempDir>());
        ImportResult result = ImportScore(file, works.back()->Str(), "SCORE", options);
        EXPECT_EQ(result.status, ImportResult::Imported) << result.message;
        if (result.status != ImportResult::Imported)
            return -1;
        EXPECT_TRUE(result.pages->Commit());
        if (folder)
            *folder = works.back()->Str() + "/";
        return result.pagesDecoded;
    }

    static RGBQuad Centre(const std::string& path)
    {
        const Bitmap b = LoadBitmap(path);
        return b.PixelColor(b.Width() / 2, b.Height() / 2);
    }
    static void ExpectPages(const std::string& folder, const std::vector<QColor>& colours)
    {
        for (size_t i = 0; i < colours.size(); ++i) {
            const RGBQuad c = Centre(folder + "SCORE" + (i ? std::to_string(i) : std::string()) + ".BMP");
            EXPECT_NEAR(c.Red, colours[i].red(), 2) << i;
            EXPECT_NEAR(c.Green, colours[i].green(), 2) << i;
            EXPECT_NEAR(c.Blue, colours[i].blue(), 2) << i;
        }
    }
    std::vector<fs::path> Entries() const
    {
        std::vector<fs::path> entries;
        for (const auto& e : fs::directory_iterator(cache.Str()))
            entries.push_back(e.path());
        return entries;
    }

    ImportOptions options;
    TempDir scores, cache;
    std::vector<std::unique_ptr<TempDir>> works;
};

}   // namespace

// The import counts the pages it converts from the score file: the second opening converts none,
// and its pages are byte for byte the first's.
TEST_F(PageCacheTest, ASecondImportConvertsNothingAndAChangedFileIsConvertedAfresh)
{
    const std::string pdf = scores.File("Mass.pdf");
    WriteColourPdf(pdf, kFirst);
    std::string first, second, third;
    EXPECT_EQ(Import(pdf, &first), 3);
    EXPECT_EQ(Entries().size(), 1u);
    EXPECT_EQ(Import(pdf, &second), 0);
    for (const char* name : {"SCORE.BMP", "SCORE1.BMP", "SCORE2.BMP"})
        EXPECT_EQ(ReadText(first + name), ReadText(second + name)) << name;

    // Another resolution makes other pages: converted, and kept beside the first.
    options.dpi = 50;
    EXPECT_EQ(Import(pdf), 3);
    EXPECT_EQ(Import(pdf), 0);
    EXPECT_EQ(Entries().size(), 2u);
    options.dpi = 72;

    // Only touched: converted again.
    fs::last_write_time(pdf, fs::last_write_time(pdf) + std::chrono::hours(1));
    EXPECT_EQ(Import(pdf), 3);

    // Other pages in a file of the same size, in place, with the same time: told by its content.
    WriteColourPdf(scores.File("Other.pdf"), kSecond);
    std::string before = ReadText(pdf), after = ReadText(scores.File("Other.pdf"));
    const size_t size = std::max(before.size(), after.size());
    before.resize(size, '\n');
    after.resize(size, '\n');
    WriteText(pdf, before);
    const auto time = fs::last_write_time(pdf);
    EXPECT_EQ(Import(pdf), 3);
    EXPECT_EQ(Import(pdf), 0);
    WriteText(pdf, after);
    fs::last_write_time(pdf, time);
    EXPECT_EQ(Import(pdf, &third), 3);
    ExpectPages(third, kSecond);
}

// A page whose bytes no longer match the entry's list, or an entry whose list is missing or cut
// short, is never shown: the pages are converted again.
TEST_F(PageCacheTest, ADamagedOrPartialEntryIsIgnoredAndReplaced)
{
    const std::string pdf = scores.File("Mass.pdf");
    WriteColourPdf(pdf, kFirst);
    ASSERT_EQ(Import(pdf), 3);
    ASSERT_EQ(Entries().size(), 1u);
    const fs::path entry = Entries()[0];

    // One byte of page 2 changed, its size kept.
    {
        std::fstream page(entry / "1.bmp", std::ios::in | std::ios::out | std::ios::binary);
        page.seekp(-1, std::ios::end);
        page.put('\x5a');
    }
    std::string folder;
    EXPECT_GE(Import(pdf, &folder), 1);
    ExpectPages(folder, kFirst);
    EXPECT_EQ(Import(pdf, &folder), 3);   // the damaged entry went; this one is kept anew
    EXPECT_EQ(Import(pdf, &folder), 0);
    ExpectPages(folder, kFirst);

    // A list cut short, or none at all.
    const fs::path list = Entries()[0] / "pages.list";
    const std::string text = ReadText(list.string());
    for (const std::string& damaged : {text.substr(0, text.size() / 2), std::string()}) {
        if (damaged.empty())
            fs::remove(list);
        else
            WriteText(list.string(), damaged);
        EXPECT_EQ(Import(pdf, &folder), 3);
        ExpectPages(folder, kFirst);
    }
}

// Past its size the cache gives up the entries used least recently; using an entry counts.
TEST_F(PageCacheTest, EntriesUsedLeastRecentlyGoFirst)
{
    const std::vector<std::string> names = {"A.pdf", "B.pdf", "C.pdf"};
    std::vector<std::string> keys;
    for (const std::string& name : names) {
        WriteColourPdf(scores.File(name), kFirst);
        ASSERT_EQ(Import(scores.File(name)), 3);
        keys.push_back(PageCacheKey(scores.File(name), options));
    }
    ASSERT_EQ(Entries().size(), 3u);
    // Their last uses in the order A, B, C, hours ago.
    const auto now = fs::file_time_type::clock::now();
    for (const fs::path& entry : Entries()) {
        const std::string list = ReadText((entry / "pages.list").string());
        for (size_t i = 0; i < 3; ++i)
            if (list.find("\n" + keys[i] + "\n") != std::string::npos)
                fs::last_write_time(entry / "pages.list", now - std::chrono::hours(3 - i));
    }
    // A used again now.
    ASSERT_TRUE(CachedPages::Find(cache.Str(), keys[0]));
    uint64_t entryBytes = 0;
    for (const auto& page : fs::directory_iterator(Entries()[0]))
        entryBytes += page.file_size();

    TrimPageCache(cache.Str(), entryBytes * 2 + entryBytes / 2);
    EXPECT_FALSE(CachedPages::Find(cache.Str(), keys[1]));
    EXPECT_TRUE(CachedPages::Find(cache.Str(), keys[2]));
    EXPECT_TRUE(CachedPages::Find(cache.Str(), keys[0]));
    TrimPageCache(cache.Str(), entryBytes + entryBytes / 2);
    EXPECT_EQ(Entries().size(), 1u);
}

TEST(PageCacheLimit, ASettingIsClampedAndANonNumberGivesTheDefault)
{
    const struct {
        const char* text;
        uint64_t bytes;
    } cases[] = {
        {"", kDefaultPageCacheBytes},     {"many", kDefaultPageCacheBytes}, {"-5", kDefaultPageCacheBytes},
        {"12x", kDefaultPageCacheBytes},  {"0", kMinPageCacheBytes},        {"200", uint64_t(200) << 20},
        {"99999999999999999999", kDefaultPageCacheBytes},                   {"9999999", kMaxPageCacheBytes},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PageCacheLimit(c.text), c.bytes) << c.text;
}
