/*
 * Builds the main window over a viewer for each test, drives it through menu actions and key
 * events, and reads back what it paints. Start wires the importer, viewer and window together, and
 * Close takes them apart in reverse. MakeScore and PageIn share one colour code, so a test can
 * tell from a grabbed image which page is on show.
 */
#include "window/WindowFixture.h"

#include "window/Messages.h"
#include "window/PageView.h"
#include "window/PopupMenu.h"
#include "window/SlotFrame.h"

#include <QAction>
#include <QLabel>
#include <QPixmap>
#include <QtTest/QTest>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

void WindowTest::SetUp()
{
    setenv("FOLIVANT_HOME", home_.Str().c_str(), 1);
    // The program makes the work folder at start-up (PrepareInstallDir) before the viewer exists.
    fs::create_directories(home_.Path() / "Work");
}

void WindowTest::TearDown()
{
    // Closing comes first so that the shut-down still runs with FOLIVANT_HOME set.
    Close();
    unsetenv("FOLIVANT_HOME");
}

void WindowTest::Start(const std::string& commandLineFile, bool shown, int width, int height)
{
    importer = std::make_unique<ScoreImports>(ImportOptions{});
    ViewerOptions options;
    options.installDir = Home();
    options.importer = importer.get();
    // The limits are copied here, so a test that changes renderLimits must do so before Start.
    options.pageRenderer = [limits = renderLimits](const std::string& file) { return OpenPdfRenderer(file, limits); };
    options.progress = [this](ProgressJob job, bool cancellable) {
        return services.progressWindow(ProgressText(job), cancellable);
    };
    viewer = std::make_unique<Viewer>(options);
    window = std::make_unique<MainWindow>(*viewer, services, Home(), importer.get());
    if (shown) {
        window->resize(width, height);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    window->openFromCommandLine(commandLineFile);
}

void WindowTest::Close()
{
    // Does nothing when the test has already closed the window, so TearDown can call it again.
    if (window && !window->shutDown())
        window->close();
    // The window refers to the viewer, and both hold the importer's raw pointer, so the importer
    // goes last.
    window.reset();
    viewer.reset();
    importer.reset();
}

RGBQuad WindowTest::PageColour(int page)
{
    RGBQuad c;
    // Page 4 gives blue 80 and green 175. From page 13 on the product passes 255 and wraps.
    c.Blue = static_cast<uint8_t>(page * 20);
    c.Green = static_cast<uint8_t>(255 - page * 20);
    c.Red = 128;
    return c;
}

int WindowTest::PageIn(const QImage& image)
{
    if (image.isNull())
        return 0;
    const QRgb c = image.pixel(image.width() / 2, image.height() / 2);
    // Only pages 1 to 11 are recognised; a later page reads as 0, like an image with no page.
    for (int page = 1; page < 12; ++page) {
        const RGBQuad p = PageColour(page);
        if (qRed(c) == p.Red && qGreen(c) == p.Green && qBlue(c) == p.Blue)
            return page;
    }
    return 0;
}

std::string WindowTest::MakeScore(const std::string& name, int pages, int width, int height,
                                  const std::string& folder)
{
    const std::string dir = ScoresDir() + folder + "/";
    fs::create_directories(dir);
    for (int page = 1; page <= pages; ++page) {
        const Bitmap bitmap = MakeBitmap24(width, height, [page](int x, int y) {
            return x == 0 && y == 0 ? RGBQuad{} : PageColour(page);
        });
        // Two pages of "Fugue" become Fugue.BMP and Fugue1.BMP: the suffix is one less than the
        // page number.
        bitmap.SaveToFile(dir + name + (page == 1 ? "" : std::to_string(page - 1)) + ".BMP");
    }
    return dir + name + ".BMP";
}

void WindowTest::Open(const std::string& page1)
{
    // Queued before the command is triggered, so the answer is there when the file is asked for.
    services.fileAnswers.push_back(page1);
    Choose(Command::OpenScore);
}

void WindowTest::Choose(Command command) { window->menu().action(command)->trigger(); }

void WindowTest::Press(int key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(window.get(), static_cast<Qt::Key>(key), modifiers);
}

QImage WindowTest::Painted(Slot slot) const
{
    PageView* view = window->slot(slot)->page();
    // grab() renders the view at once, with no need to wait for a paint event.
    return view->grab().toImage();
}

std::string WindowTest::Header(Slot slot) const
{
    const std::string text = FullHeader(slot);
    const size_t slash = text.find(" / ");
    // "Page #4 / 5" becomes "Page #4"; a header without the separator, such as "End Page", comes
    // back whole.
    return slash == std::string::npos ? text : text.substr(0, slash);
}

std::string WindowTest::FullHeader(Slot slot) const { return window->slot(slot)->header()->text().toStdString(); }

void WindowTest::WriteSettings(const std::string& contents) const { WriteText(Home() + "Folivant.ini", contents); }

std::string WindowTest::ReadSettings() const { return ReadText(Home() + "Folivant.ini"); }
