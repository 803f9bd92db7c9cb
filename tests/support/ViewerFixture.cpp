/*
 * Runs the viewer's forms inside a test, with a temporary home folder and scripted services in
 * place of dialogs. SetUp makes the application, the test calls CreateForms or OpenIn, and
 * TearDown takes everything down in reverse. Pages are written in a colour computed from their
 * number, so PageShown can tell from a displayed bitmap which page it came from.
 */
#include "support/ViewerFixture.h"

#include "core/Files.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

void ViewerTest::SetUp()
{
    // Set before the application and the forms are made, so the folder is in place for whatever
    // they look up.
    setenv("FOLIVANT_HOME", home_.Str().c_str(), 1);
    fs::create_directories(home_.Path() / "Work");
    app_ = std::make_unique<TApplication>();
    app_->SetServices(&services);
}

void ViewerTest::TearDown()
{
    // The forms go while the application and its services still exist. This also works when a test
    // made no forms or destroyed them itself, as deleting null does nothing.
    DestroyForms();
    if (app_)
        app_->SetServices(nullptr);
    app_.reset();
    unsetenv("FOLIVANT_HOME");
}

void ViewerTest::CreateForms(const std::string& firstArgument)
{
    // Form1 comes first because Form3 and Form4 are given a reference to it.
    Form1 = new TForm1(firstArgument);
    Form2 = new TForm2();
    Form3 = new TForm3(*Form1);
    Form4 = new TForm4(*Form1, [](bool cancelled) { Form1->ResizingToolClosed(cancelled); });
}

void ViewerTest::DestroyForms()
{
    // Reverse order of creation, so Form1 outlives the forms that refer to it. Its pointer is
    // cleared only after the delete, so code run by its destructor still finds it.
    delete Form4;
    Form4 = nullptr;
    delete Form3;
    Form3 = nullptr;
    delete Form2;
    Form2 = nullptr;
    delete Form1;   // FormDestroy runs here
    Form1 = nullptr;
}

// Distinct for pages 0 to 255; page 3 is blue 3, green 252, red 128. Beyond that the casts wrap
// and colours repeat.
RGBQuad ViewerTest::PageColour(int page)
{
    RGBQuad c;
    c.Blue = static_cast<uint8_t>(page);
    c.Green = static_cast<uint8_t>(255 - page);
    c.Red = 128;
    return c;
}

int ViewerTest::PageShown(const Bitmap& bitmap)
{
    if (bitmap.Empty())
        return 0;
    // Samples the centre, so the bitmap may be scaled or rotated as long as the middle keeps its
    // exact colour. A blended colour matches no page and gives 0.
    const RGBQuad c = bitmap.PixelColor(bitmap.Width() / 2, bitmap.Height() / 2);
    for (int page = 1; page < 256; ++page) {
        const RGBQuad p = PageColour(page);
        if (c.Blue == p.Blue && c.Green == p.Green && c.Red == p.Red)
            return page;
    }
    return 0;
}

void ViewerTest::WritePage(const std::string& path, int page, int width, int height)
{
    Bitmap b = MakeBitmap24(width, height, [page](int x, int y) {
        // One black pixel marks the top left corner, so a test can see how the page was turned.
        // The centre read by PageShown is another pixel unless the page is 1 x 1.
        return (x == 0 && y == 0) ? RGBQuad{} : PageColour(page);
    });
    b.SaveToFile(path);
}

std::string ViewerTest::MakeScore(const std::string& name, int pages, int width, int height,
                                  const std::string& folder)
{
    const std::string dir = ScoresDir() + folder + "/";
    fs::create_directories(dir);
    for (int page = 1; page <= pages; ++page) {
        // The number in the name lags the page by one: SONATA.BMP is page 1, SONATA1.BMP page 2
        // and SONATA2.BMP page 3.
        const std::string file = dir + name + (page == 1 ? "" : std::to_string(page - 1)) + ".BMP";
        WritePage(file, page, width, height);
    }
    return dir + name + ".BMP";
}

// The answer is queued before the click because the file dialog is answered as soon as it is asked
// for. An empty path scripts a cancelled dialog.
void ViewerTest::OpenScore(const std::string& page1Path)
{
    if (page1Path.empty())
        services.fileAnswers.push_back(std::nullopt);
    else
        services.fileAnswers.push_back(page1Path);
    Click(Form1->mnuFileLoad);
}

void ViewerTest::OpenIn(const std::string& mode, int pages, int width, int height)
{
    CreateForms();
    OpenScore(MakeScore("SONATA", pages, width, height));
    // Mode "0" is expected without a click; the check below fails if the viewer did not start in
    // it.
    if (mode != "0")
        Click(ModeItem(mode));
    ASSERT_EQ(Form1->DisplayMode, mode);
    ASSERT_TRUE(services.errors.empty()) << services.errors.front();
}

void ViewerTest::Press(uint16_t key, TShiftState shift)
{
    Application->Guard([&] { Form1->KeyDown(key, shift); });
}

void ViewerTest::Click(MenuItem* item)
{
    Application->Guard([item] { item->Click(); });
}

void ViewerTest::Push(Control* control)
{
    Application->Guard([control] { control->Click(); });
}

void ViewerTest::WriteSettings(const std::string& contents) { WriteText(Home() + "Folivant.ini", contents); }

std::string ViewerTest::ReadSettings() const { return ReadText(Home() + "Folivant.ini"); }

MenuItem* ViewerTest::ModeItem(const std::string& mode)
{
    if (mode == "0") return Form1->mnuDualPage;
    if (mode == "1") return Form1->mnuDispLeft;
    if (mode == "2") return Form1->mnuDispRight;
    if (mode == "3") return Form1->mnuDispCenter;
    if (mode == "4") return Form1->mnuDispCW;
    // Any other text ends up here too, not just the last mode's, so a mistyped mode raises nothing
    // at this point.
    return Form1->mnuDispCCW;
}
