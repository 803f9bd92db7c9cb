// Pages made ahead: what the player sees must not depend on them. The same walks run with
// preparing off and on, and every shown bitmap, header, beep and message is compared after every
// step; a page rewritten in place is read afresh; the preparer keeps within its memory.
#include "viewer/ModelFixture.h"

#include "core/Files.h"
#include "viewer/PagePreparer.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <sstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// A bitmap as text: size, format and a hash of the file it would save as.
std::string Describe(const Bitmap& b)
{
    std::ostringstream out;
    out << b.Width() << "x" << b.Height() << " format " << static_cast<int>(b.GetPixelFormat());
    if (b.Empty())
        return out.str();
    uint64_t hash = 1469598103934665603ull;
    for (uint8_t v : b.SaveToMemory())
        hash = (hash ^ v) * 1099511628211ull;
    out << " hash " << std::hex << hash;
    return out.str();
}

// A page with detail at every scale, in a format and size of its own per page, so overlays
// enlarge, shrink and squeeze, and palette pages go through the resampler's conversion.
Bitmap FixturePage(int page)
{
    const int width = 150 + 37 * page, height = 520 - 61 * page;
    Bitmap b = MakeBitmap24(width, height, [page](int x, int y) {
        const uint8_t v = static_cast<uint8_t>(((x * 7 + y * 3) ^ (x * y + page * 29)) & 0xFF);
        return RGBQuad{v, static_cast<uint8_t>(255 - v), static_cast<uint8_t>((x + page * 40) & 0xFF), 0};
    });
    const PixelFormat formats[] = {PixelFormat::pf24bit, PixelFormat::pf8bit, PixelFormat::pf1bit,
                                   PixelFormat::pf4bit, PixelFormat::pf24bit, PixelFormat::pf8bit};
    b.SetPixelFormat(formats[(page - 1) % 6]);
    return b;
}

class PreparingTest : public ModelTest {
protected:
    std::string MakeFixtureScore(int pages)
    {
        const std::string dir = ScoresDir() + "mixed/";
        fs::create_directories(dir);
        for (int page = 1; page <= pages; ++page)
            FixturePage(page).SaveToFile(dir + "ETUDE" + (page == 1 ? "" : std::to_string(page - 1)) + ".BMP");
        return dir + "ETUDE.BMP";
    }

    // Everything the player can see or hear.
    std::string Snapshot() const
    {
        std::ostringstream out;
        out << "index " << viewer->PageIndex() << "\n";
        for (Slot slot : {Slot::Left, Slot::Right}) {
            const SlotView v = viewer->Shows(slot);
            out << (slot == Slot::Left ? "left " : "right ") << v.shown << " [" << v.header << "] "
                << static_cast<int>(v.content) << " " << Describe(v.bitmap) << "\n";
        }
        out << "beeps " << beeps << ", errors " << errors.size() << ", messages " << messages.size();
        return out.str();
    }

    // Runs the steps in the mode, with auto-scale on or off, and returns the view after each.
    // With `prepared` the preparer may finish what it was asked for before every step (or, with
    // `racing`, the step follows at once while pages are being made).
    std::vector<std::string> Walk(const std::string& score, DisplayMode mode, bool scaled, bool prepared, bool racing,
                                  const std::vector<std::function<void()>>& steps, size_t* served = nullptr,
                                  int clientWidth = 852, int clientHeight = 573)
    {
        std::remove((Home() + "Folivant.ini").c_str());
        prepare = prepared;
        Start("", clientWidth, clientHeight);
        ClearRecords();
        Apply(viewer->ToggleWarningBeep());
        Open(score);
        Mode(mode);
        if (scaled)
            Apply(viewer->ToggleAutoScale());
        std::vector<std::string> views;
        for (const auto& step : steps) {
            if (prepared && !racing)
                viewer->Preparer()->WaitIdle();
            step();
            views.push_back(Snapshot());
        }
        if (served)
            *served = prepared ? viewer->Preparer()->Served() : 0;
        Stop();
        return views;
    }

    std::vector<std::function<void()>> StandardSteps()
    {
        const auto key = [this](PageAction a) { return [this, a] { Press(a); }; };
        const auto box = [this](JumpMark m, const char* t) { return [this, m, t] { Apply(viewer->SetJumpText(m, t)); }; };
        using A = PageAction;
        return {key(A::NextPage),     key(A::NextPage),          key(A::NextPage),     key(A::NextPage),
                key(A::NextPage),     key(A::NextPage),          key(A::PreviousPage), key(A::PreviousPage),
                box(JumpMark::Segno, "5"), key(A::SegnoJump),    box(JumpMark::Coda, "2"), key(A::CodaJump),
                key(A::NextPage),     box(JumpMark::Segno, "1"), key(A::SegnoJump),    key(A::FirstPage),
                key(A::PreviousPage), box(JumpMark::Coda, "6"),  key(A::CodaJump),     key(A::PreviousPage)};
    }
};

void ExpectSameViews(const std::vector<std::string>& reference, const std::vector<std::string>& views)
{
    ASSERT_EQ(reference.size(), views.size());
    for (size_t i = 0; i < reference.size(); ++i)
        EXPECT_EQ(reference[i], views[i]) << "after step " << i + 1;
}

TEST_F(PreparingTest, WalksShowTheSameWithPreparingOnAndOff)
{
    const std::string score = MakeFixtureScore(6);
    for (DisplayMode mode : kAllModes)
        for (bool scaled : {false, true}) {
            SCOPED_TRACE(std::string(ModeName(mode)) + (scaled ? ", auto-scale on" : ", auto-scale off"));
            const auto plain = Walk(score, mode, scaled, false, false, StandardSteps());
            size_t served = 0;
            ExpectSameViews(plain, Walk(score, mode, scaled, true, false, StandardSteps(), &served));
            // Most pages of the walk came ready, so the comparison means something.
            EXPECT_GE(served, 12u);
        }
}

// 2,000 random page keys and jumps with no pause, the preparer racing them: the same views as
// the walk without preparing, after every key. Small pages and slots keep it quick.
TEST_F(PreparingTest, RandomKeysRacingThePreparerShowTheSame)
{
    const std::string score = MakeScore("ETUDE", 6, 50, 70);
    std::mt19937 random(20);
    std::vector<std::function<void()>> steps;
    const PageAction actions[] = {PageAction::NextPage, PageAction::NextPage, PageAction::PreviousPage,
                                  PageAction::FirstPage, PageAction::SegnoJump, PageAction::CodaJump};
    for (int i = 0; i < 2000; ++i) {
        const PageAction a = actions[random() % std::size(actions)];
        const int page = 1 + static_cast<int>(random() % 6);
        if (a == PageAction::SegnoJump || a == PageAction::CodaJump) {
            const JumpMark mark = a == PageAction::SegnoJump ? JumpMark::Segno : JumpMark::Coda;
            steps.push_back([this, mark, page] { Apply(viewer->SetJumpText(mark, std::to_string(page))); });
        }
        steps.push_back([this, a] { Press(a); });
    }
    for (DisplayMode mode : {DisplayMode::TwoPages, DisplayMode::TurnedCW}) {
        SCOPED_TRACE(ModeName(mode));
        ExpectSameViews(Walk(score, mode, true, false, false, steps, nullptr, 200, 150),
                        Walk(score, mode, true, true, true, steps, nullptr, 200, 150));
    }
}

// The resizing tool and other writers rewrite a page in place: same file, same size, only the
// modification time tells. A page prepared from the old bytes is not shown.
TEST_F(PreparingTest, APageRewrittenInPlaceIsReadAfresh)
{
    prepare = true;
    Start();
    Open(MakeScore("SONATA", 4));
    viewer->Preparer()->WaitIdle();
    const std::string page3 = ResolvePath(Work() + "SONATA2.BMP");
    struct stat before {};
    ASSERT_EQ(::stat(page3.c_str(), &before), 0);
    // Page 9's colour over page 3's bytes, through the same inode.
    const std::vector<uint8_t> bytes = [] {
        TempDir t;
        WritePage(t.File("p.bmp"), 9);
        return ReadFileBytes(t.File("p.bmp"));
    }();
    const int fd = ::open(page3.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    fs::last_write_time(page3, fs::last_write_time(page3) + std::chrono::seconds(2));
    struct stat after {};
    ASSERT_EQ(::stat(page3.c_str(), &after), 0);
    ASSERT_EQ(after.st_ino, before.st_ino);
    ASSERT_EQ(after.st_size, before.st_size);

    Press(PageAction::NextPage);
    EXPECT_EQ(Page(Slot::Left), 2);
    EXPECT_EQ(Page(Slot::Right), 9);
    EXPECT_EQ(Header(Slot::Right), "Page #3");
}

// Pages of 100 x 100 at 24 bits, page n blue n, in the folder; a recipe for each.
std::vector<PageRecipe> RecipesForPages(const TempDir& dir, int pages, const PageRecipe& how)
{
    std::vector<PageRecipe> recipes;
    for (int page = 1; page <= pages; ++page) {
        PageRecipe recipe = how;
        recipe.path = dir.File("P" + std::to_string(page) + ".BMP");
        MakeBitmap24(100, 100, [page](int, int) { return RGBQuad{uint8_t(page), 0, 0, 0}; }).SaveToFile(recipe.path);
        recipes.push_back(recipe);
    }
    return recipes;
}

// The pages wanted first are made first; when the memory bound is reached the rest wait, and pages
// no longer wanted make room, the least recently used first.
TEST(PagePreparer, KeepsWithinItsMemoryInTheOrderPagesAreWanted)
{
    TempDir dir;
    const std::vector<PageRecipe> recipes = RecipesForPages(dir, 4, PageRecipe{"", 0, true, 50, 50});
    const size_t pageBytes = 100 * 100 * 3 + 152 * 50;   // a page at 24 bits and its overlay's rows
    ResampleContext resample;
    PagePreparer preparer(2 * pageBytes + pageBytes / 2, 1, resample);
    preparer.Want({recipes[0], recipes[1], recipes[2]});
    preparer.WaitIdle();
    EXPECT_LE(preparer.MemoryUsed(), 2 * pageBytes + pageBytes / 2);
    PreparedPage got;
    EXPECT_TRUE(preparer.Take(recipes[1], got));
    EXPECT_TRUE(preparer.Take(recipes[0], got));   // page 2 is now the least recently used
    EXPECT_FALSE(preparer.Take(recipes[2], got));

    preparer.Want({recipes[3]});
    preparer.WaitIdle();
    EXPECT_TRUE(preparer.Take(recipes[3], got));
    EXPECT_TRUE(preparer.Take(recipes[0], got));
    EXPECT_FALSE(preparer.Take(recipes[1], got));
    EXPECT_EQ(got.recipe, recipes[0]);
    EXPECT_EQ(got.page.PixelColor(50, 50).Blue, 1);
    EXPECT_EQ(got.overlay.Width(), 50);
}

// What a worker keeps from one turned page to the next (the storage the turn leaves) counts against
// the bound like the pages do, and so does what the owner says it holds.
TEST(PagePreparer, TurnStorageAndTheOwnersCountAgainstTheBound)
{
    TempDir dir;
    const std::vector<PageRecipe> recipes = RecipesForPages(dir, 2, PageRecipe{"", 1, false, 0, 0});
    const size_t pageBytes = 100 * 100 * 3;
    ResampleContext resample;
    {
        // Two turned pages would fit, but not with the storage of the turn.
        PagePreparer preparer(2 * pageBytes + pageBytes / 2, 1, resample);
        preparer.Want(recipes);
        preparer.WaitIdle();
        EXPECT_GE(preparer.MemoryUsed(), 2 * pageBytes);
        EXPECT_LE(preparer.MemoryUsed(), 2 * pageBytes + pageBytes / 2);
        PreparedPage got;
        EXPECT_TRUE(preparer.Take(recipes[0], got));
        EXPECT_FALSE(preparer.Take(recipes[1], got));
    }
    {
        PagePreparer preparer(2 * pageBytes + pageBytes / 2, 1, resample);
        preparer.HoldOutside(2 * pageBytes);
        preparer.Want({recipes[0]});
        preparer.WaitIdle();
        PreparedPage got;
        EXPECT_FALSE(preparer.Take(recipes[0], got));   // no room left beside what the owner holds
        EXPECT_EQ(preparer.MemoryUsed(), 2 * pageBytes + pageBytes);   // and the turn's storage
    }
}

}  // namespace
