// Pages made ready before their key: what the player sees must not depend on it. The same key
// walks run with preparing off and on, and every shown bitmap, label, beep and message is compared
// after every key; the preparer's own rules (the file's stamp, the memory bound) are tested apart.
#include "support/ViewerFixture.h"

#include "core/Files.h"
#include "viewer/PagePreparer.h"
#include "support/RecordingServices.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Everything the player can see or hear, as text, so a difference prints where it lies.
std::string Describe(const Bitmap& b)
{
    std::ostringstream out;
    out << b.Width() << "x" << b.Height() << " format " << static_cast<int>(b.GetPixelFormat());
    if (b.Empty())
        return out.str();
    // The bytes of the file the bitmap would save as: format, palette and every pixel.
    const std::vector<uint8_t> bytes = b.SaveToMemory();
    uint64_t hash = 1469598103934665603ull;
    for (uint8_t v : bytes)
        hash = (hash ^ v) * 1099511628211ull;
    out << " bytes " << bytes.size() << " hash " << std::hex << hash;
    return out.str();
}

std::string DescribeOverlay(int scaled, const Image* overlay)
{
    if (scaled != 1 || !overlay)
        return "none";
    return std::string(overlay->Visible() ? "shown " : "hidden ") + Describe(overlay->Picture()->Bitmap());
}

std::string Snapshot(const RecordingServices& services)
{
    const TForm1& f = *Form1;
    std::ostringstream out;
    out << "labels [" << f.Panel3->Caption() << "] [" << f.Panel7->Caption() << "]\n"
        << "PageIndex " << f.PageIndex << "\n"
        << "Image1 " << f.Image1->Visible() << f.Image1->Enabled() << " " << Describe(f.Image1->Picture()->Bitmap())
        << "\n"
        << "Image2 " << f.Image2->Visible() << f.Image2->Enabled() << " " << Describe(f.Image2->Picture()->Bitmap())
        << "\n"
        << "overlay L " << DescribeOverlay(f.ScaledL, f.ScaleImageL) << "\n"
        << "overlay R " << DescribeOverlay(f.ScaledR, f.ScaleImageR) << "\n"
        << "beeps " << services.beeps.size() << ", errors " << services.errors.size() << ", messages";
    for (const auto& m : services.messages)
        out << " [" << m.text << "]";
    return out.str();
}

// A page with detail at every scale, in a format and size of its own per page, so the overlays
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

// One step of a walk: a key, or a change made before it.
struct Step {
    const char* name;
    std::function<void()> act;
};

}  // namespace

class PreparingTest : public ViewerTest {
protected:
    std::string MakeFixtureScore(int pages)
    {
        const std::string dir = ScoresDir() + "mixed/";
        fs::create_directories(dir);
        for (int page = 1; page <= pages; ++page)
            FixturePage(page).SaveToFile(dir + "ETUDE" + (page == 1 ? "" : std::to_string(page - 1)) + ".BMP");
        return dir + "ETUDE.BMP";
    }

    // Runs the walk in the mode with auto-scale on or off and returns the view after each step.
    // With `prepared`, the window is let go idle before every step until the pages the step may
    // show are ready (or, with `racing`, the step follows at once while they are being made).
    std::vector<std::string> Walk(const std::string& score, const std::string& mode, bool scaled, bool prepared,
                                  bool racing, size_t* served = nullptr)
    {
        // Every walk starts from the designed window, not from the mode the last one saved.
        fs::remove(Home() + "Folivant.ini");
        {
            EnvVar prepare("FOLIVANT_PREPARE", prepared ? "1" : "0");
            CreateForms();
        }
        EXPECT_EQ(Form1->Preparer() != nullptr, prepared);
        services.beeps.clear();
        services.messages.clear();
        services.errors.clear();
        Click(Form1->mnuWarn);
        OpenScore(score);
        if (mode != "0")
            Click(ModeItem(mode));
        if (scaled)
            Click(Form1->mnuScale);
        const auto key = [this](uint16_t k) { return [this, k] { Press(k); }; };
        const auto box = [](Edit* edit, const char* text) { return [edit, text] { edit->SetText(text); }; };
        const std::vector<Step> steps = {
            {"Page Down", key(VK_NEXT)},  {"Page Down", key(VK_NEXT)},   {"Page Down", key(VK_NEXT)},
            {"Page Down", key(VK_NEXT)},  {"Page Down", key(VK_NEXT)},   {"Page Down (end)", key(VK_NEXT)},
            {"Page Up", key(VK_PRIOR)},   {"Page Up", key(VK_PRIOR)},    {"Segno 5", box(Form3->Edit1, "5")},
            {"Left", key(VK_LEFT)},       {"Coda 2", box(Form3->Edit2, "2")}, {"Right", key(VK_RIGHT)},
            {"Page Down", key(VK_NEXT)},  {"Segno 1", box(Form3->Edit1, "1")}, {"Down", key(VK_DOWN)},
            {"Home", key(VK_HOME)},       {"Page Up (first)", key(VK_PRIOR)}, {"Coda 6", box(Form3->Edit2, "6")},
            {"Up", key(VK_UP)},           {"Page Up", key(VK_PRIOR)},
        };
        std::vector<std::string> views;
        for (const Step& step : steps) {
            if (prepared) {
                Form1->PrepareNeighbours();
                if (!racing)
                    Form1->Preparer()->WaitIdle();
            }
            step.act();
            views.push_back(std::string(step.name) + "\n" + Snapshot(services));
        }
        if (served)
            *served = Form1->Preparer() ? Form1->Preparer()->Served() : 0;
        DestroyForms();
        return views;
    }
};

TEST_F(PreparingTest, KeyWalksShowTheSameWithPreparingOnAndOff)
{
    const std::string score = MakeFixtureScore(6);
    for (const std::string mode : {"0", "1", "2", "3", "4", "5"})
        for (bool scaled : {false, true}) {
            SCOPED_TRACE("mode " + mode + (scaled ? ", auto-scale on" : ", auto-scale off"));
            const std::vector<std::string> plain = Walk(score, mode, scaled, false, false);
            size_t served = 0;
            const std::vector<std::string> prepared = Walk(score, mode, scaled, true, false, &served);
            ASSERT_EQ(plain.size(), prepared.size());
            for (size_t i = 0; i < plain.size(); ++i)
                EXPECT_EQ(plain[i], prepared[i]) << "after step " << i + 1;
            // Most presentations of the walk came from prepared pages, so the comparison means something.
            EXPECT_GE(served, 12u);
        }
}

TEST_F(PreparingTest, KeysThatRaceThePreparingShowTheSame)
{
    const std::string score = MakeFixtureScore(6);
    for (const std::string mode : {"0", "5"}) {
        SCOPED_TRACE("mode " + mode);
        const std::vector<std::string> plain = Walk(score, mode, true, false, false);
        const std::vector<std::string> racing = Walk(score, mode, true, true, true);
        ASSERT_EQ(plain.size(), racing.size());
        for (size_t i = 0; i < plain.size(); ++i)
            EXPECT_EQ(plain[i], racing[i]) << "after step " << i + 1;
    }
}

// The resizing tool saves over the work copies: a page prepared from the old file is not shown.
TEST_F(PreparingTest, APageSavedOverIsReadAfresh)
{
    CreateForms();
    OpenScore(MakeScore("SONATA", 4));
    Form1->PrepareNeighbours();
    Form1->Preparer()->WaitIdle();
    const std::string page3 = WorkDir() + "SONATA2.BMP";
    WritePage(page3, 9);   // same size, other colour
    fs::last_write_time(page3, fs::last_write_time(page3) + std::chrono::seconds(2));
    Press(VK_NEXT);
    EXPECT_EQ(PageShown(Form1->Image1->Picture()->Bitmap()), 2);
    EXPECT_EQ(PageShown(Form1->Image2->Picture()->Bitmap()), 9);
    EXPECT_EQ(Form1->Panel7->Caption(), "Page #3");
}

// The pages wanted first are made first; when the memory bound is reached the rest wait, and pages
// no longer wanted make room, the least recently used first.
TEST(PagePreparer, KeepsWithinItsMemoryInTheOrderPagesAreWanted)
{
    TempDir dir;
    std::vector<PageRecipe> recipes;
    for (int page = 1; page <= 4; ++page) {
        const std::string path = dir.Str() + "/P" + std::to_string(page) + ".BMP";
        MakeBitmap24(100, 100, [page](int, int) { return RGBQuad{uint8_t(page), 0, 0, 0}; }).SaveToFile(path);
        recipes.push_back(PageRecipe{path, 0, true, 50, 50});
    }
    const size_t pageBytes = 100 * 100 * 3 + 152 * 50;   // a page at 24 bits and its overlay's rows
    PagePreparer preparer(2 * pageBytes + pageBytes / 2, 1);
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

    // What is made is what a page turn makes.
    PreparedPage made;
    MakePreparedPage(recipes[0], made);
    EXPECT_EQ(Describe(made.page), Describe(got.page));
    EXPECT_EQ(Describe(made.overlay), Describe(got.overlay));
}
