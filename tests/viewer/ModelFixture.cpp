/*
 * Drives a Viewer without its window and feeds it made-up scores and a made-up importer. Start
 * builds the viewer around the test's home folder, and the helpers pass the Update from each
 * command through Apply, which sorts its effects into the lists tests read. Each fixture page is
 * one solid colour computed from its number, so PageShown can read the number back from a bitmap.
 * An early import shares one FakeRest between the test and the viewer's FakeIncoming, with page
 * files on disk as the record of what is made. Start has to come before the helpers that use the
 * viewer, and Stop leaves none.
 */
#include "viewer/ModelFixture.h"

#include "core/Files.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

// The array bound is kDisplayModeCount, so a larger count would compile and leave value 0 in the
// new places until they are listed here. The extern declaration in the header gives this const
// array external linkage.
const DisplayMode kAllModes[kDisplayModeCount] = {DisplayMode::TwoPages, DisplayMode::Left,
                                                  DisplayMode::Right,    DisplayMode::Centre,
                                                  DisplayMode::TurnedCCW, DisplayMode::TurnedCW};

const char* ModeName(DisplayMode mode)
{
    switch (mode) {
    case DisplayMode::TwoPages:
        return "two pages";
    case DisplayMode::Left:
        return "left";
    case DisplayMode::Right:
        return "right";
    case DisplayMode::Centre:
        return "centre";
    case DisplayMode::TurnedCCW:
        return "turned CCW";
    case DisplayMode::TurnedCW:
        return "turned CW";
    }
    // Reached only by a value that none of the cases name.
    return "?";
}

// ---------------------------------------------------------------------------------------------

namespace {

// Holds finished pages aside until Commit moves them in. The destructor removes the staging folder
// with whatever is still in it, so an import dropped without Commit leaves no pages at the
// destination.
class Staged : public StagedPages {
public:
    Staged(std::string staging, std::string destination, std::vector<std::string> names)
        : staging_(std::move(staging)), destination_(std::move(destination)), names_(std::move(names))
    {
    }
    ~Staged() override { fs::remove_all(staging_); }
    bool Commit() override
    {
        // Folder and name are joined as they stand, so both folders must end in a separator. A
        // failed rename throws, and pages moved before it stay moved.
        for (const std::string& name : names_)
            fs::rename(staging_ + name, destination_ + name);
        return true;
    }

private:
    std::string staging_, destination_;
    std::vector<std::string> names_;
};

// The viewer's end of an early import. It holds no page state but told_: the rest is in the shared
// FakeRest, which outlives this object while the test keeps its pointer, so given can still be
// read after the viewer lets go.
class FakeIncoming : public IncomingPages {
public:
    explicit FakeIncoming(std::shared_ptr<FakeRest> rest) : rest_(std::move(rest)) { rest_->given = true; }
    ~FakeIncoming() override { rest_->given = false; }
    int Total() const override { return rest_->pages; }
    bool Ready(int index) const override { return rest_->Made(index); }
    bool Await(int index) override
    {
        // Recorded before the check, so a wait for a page already made counts too.
        rest_->awaited.push_back(index);
        return rest_->Made(index) || rest_->Make(index);
    }
    void Near(int) override {}
    bool Ended() const override
    {
        // Looks for files under their final names, so pages still in staging do not count. Make
        // refuses failPage, so a failure set within the range keeps this false.
        for (int k = 0; k < rest_->pages; ++k)
            if (!rest_->Made(k))
                return false;
        return true;
    }
    bool TakeFailure(OpenFailure& failure, std::string& file, int& page) override
    {
        // The failure comes out once, and only after the viewer has waited for that page. awaited
        // is 0-based and failPage 1-based: with failPage 3, the wait looked for is index 2.
        if (told_ || rest_->failPage == 0 ||
            std::find(rest_->awaited.begin(), rest_->awaited.end(), rest_->failPage - 1) == rest_->awaited.end())
            return false;
        told_ = true;
        failure = OpenFailure::Damaged;
        page = rest_->failPage;
        file.clear();
        return true;
    }

private:
    std::shared_ptr<FakeRest> rest_;
    bool told_ = false;
};

}  // namespace

std::string FakeRest::PagePath(int index) const
{
    return folder + name + (index == 0 ? "" : std::to_string(index)) + ".BMP";
}

bool FakeRest::Made(int index) const { return fs::exists(PagePath(index)); }

bool FakeRest::Make(int index)
{
    // Index 2 with failPage 3 is refused here. A failPage of 0 matches no valid index, so then
    // every page in range can be made.
    if (index < 0 || index >= pages || index + 1 == failPage)
        return false;
    // Written aside, then renamed: a page is there whole or not at all.
    ModelTest::WritePage(PagePath(index) + ".new", index + 1);
    fs::rename(PagePath(index) + ".new", PagePath(index));
    return true;
}

bool FakeImporter::Imports(const std::string& file) const
{
    // The last four characters decide, in either case. A name shorter than four is taken whole, as
    // size() - 4 would wrap round to a huge offset.
    return LowerCaseAscii(file.substr(file.size() >= 4 ? file.size() - 4 : 0)) == ".pdf";
}

std::string FakeImporter::PageName(const std::string& file) const
{
    // "scores/duet.pdf" gives "DUET". Only the last dot cuts, and a name without one stays whole,
    // since rfind then returns npos.
    const std::string name = UpperCaseAscii(ExtractFileName(file));
    return name.substr(0, name.rfind('.'));
}

// The outcomes are tried in order: failWith first, then a cancel, then the pages. The call is
// recorded before any of them, so failed and cancelled imports are in calls too.
ImportOutcome FakeImporter::Import(const std::string& file, const std::string& workFolder, const std::string& name,
                                   ProgressWindow* progress, bool cancellable, bool mayBeEarly)
{
    calls.push_back({file, cancellable});
    ImportOutcome outcome;
    if (failWith) {
        outcome.status = ImportOutcome::Status::Failed;
        outcome.failure = *failWith;
        outcome.file = file;
        return outcome;
    }
    // Step is called whenever there is a progress window, but its false answer ends the import
    // only when cancellable.
    if (progress && !progress->Step(0, pages) && cancellable) {
        outcome.status = ImportOutcome::Status::Cancelled;
        return outcome;
    }
    const std::string staging = workFolder + ".staging/";
    fs::create_directories(staging);
    std::vector<std::string> names;
    // With early 2 of 5 pages, pages 1 and 2 are staged now and indices 2 to 4 are left to rest.
    // An early of 5 or more imports everything at once.
    const bool handsOverEarly = mayBeEarly && early > 0 && early < pages;
    for (int page = 1; page <= (handsOverEarly ? early : pages); ++page) {
        names.push_back(name + (page == 1 ? "" : std::to_string(page - 1)) + ".BMP");
        ModelTest::WritePage(staging + names.back(), page);
    }
    outcome.status = ImportOutcome::Status::Imported;
    outcome.pages = std::make_unique<Staged>(staging, workFolder, names);
    if (handsOverEarly) {
        rest = std::make_shared<FakeRest>();
        rest->folder = workFolder;
        rest->name = name;
        rest->pages = pages;
        rest->failPage = failLater;
        outcome.incoming = std::make_unique<FakeIncoming>(rest);
    }
    return outcome;
}

// ---------------------------------------------------------------------------------------------

namespace {

class RecordedProgress : public ProgressWindow {
public:
    explicit RecordedProgress(bool cancel) : cancel_(cancel) {}
    bool Step(long long, long long) override { return !cancel_; }

private:
    bool cancel_;
};

}  // namespace

ModelTest::ModelTest()
{
    fs::create_directories(home_.Path() / "Work");
}

// Members go in reverse order of declaration, which would remove the temporary folders and the
// importer before the viewer that uses them. Resetting it here ends it while they still exist.
ModelTest::~ModelTest() { viewer.reset(); }

// Options are read from the fixture's members now, so set prepare, fitAtStart and scoreStateFile
// beforehand. The importer is passed by pointer, so later changes to it still take effect.
void ModelTest::Start(const std::string& commandLine, int clientWidth, int clientHeight)
{
    ViewerOptions options;
    options.installDir = Home();
    options.prepare = prepare;
    options.fitAtStart = fitAtStart;
    options.importer = &importer;
    options.scoreStateFile = scoreStateFile;
    options.progress = [this](ProgressJob job, bool cancellable) {
        progressWindows.push_back({job, cancellable});
        return std::make_unique<RecordedProgress>(importer.cancel);
    };
    viewer = std::make_unique<Viewer>(options);
    // The area is set before the opening, so a score opened from the command line already has a
    // size to be laid out in.
    Apply(viewer->SetClientArea(clientWidth, clientHeight, 1.0));
    Apply(viewer->OpenFromCommandLine(commandLine));
}

void ModelTest::Stop()
{
    Apply(viewer->ShutDown());
    viewer.reset();
}

Update ModelTest::Apply(Update update)
{
    // Every effect goes into effects in order. Errors go to errors by their text and not into
    // messages, so a test can check either list alone.
    for (const Effect& e : update.effects) {
        effects.push_back(e);
        switch (e.kind) {
        case Effect::Kind::Beep:
            ++beeps;
            break;
        case Effect::Kind::Message:
            if (e.message == MessageKind::Error)
                errors.push_back(e.detail);
            else
                messages.push_back(e.message);
            break;
        case Effect::Kind::OpenDocument:
            documents.push_back(e.detail);
            break;
        default:
            break;
        }
    }
    return update;
}

void ModelTest::Open(const std::optional<std::string>& path)
{
    Apply(viewer->OpenScore());
    Apply(viewer->ScoreFileChosen(path));
}

void ModelTest::OpenIn(DisplayMode mode, int pages, int width, int height)
{
    Start();
    Open(MakeScore("SONATA", pages, width, height));
    // No mode is set for TwoPages: the viewer is expected to start in it, and the check below
    // fails if it does not.
    if (mode != DisplayMode::TwoPages)
        Mode(mode);
    ASSERT_EQ(viewer->Mode(), mode);
    ASSERT_TRUE(errors.empty()) << errors.front();
}

void ModelTest::Key(int key, int modifiers, bool autoRepeat)
{
    KeyPress press;
    press.key = key;
    press.modifiers = modifiers;
    press.autoRepeat = autoRepeat;
    Apply(viewer->HandleKey(press));
}

void ModelTest::WarningOn()
{
    // The command is a toggle, so it is sent only when the warning is off.
    if (!viewer->Checked(Command::WarningBeep))
        Apply(viewer->ToggleWarningBeep());
    ASSERT_TRUE(viewer->Checked(Command::WarningBeep));
}

void ModelTest::Jump(JumpMark mark, int page)
{
    Apply(viewer->SetJumpText(mark, std::to_string(page)));
    Press(mark == JumpMark::Segno ? PageAction::SegnoJump : PageAction::CodaJump);
}

std::string WithoutPageCount(const std::string& header)
{
    const size_t slash = header.find(" / ");
    return slash == std::string::npos ? header : header.substr(0, slash);
}

void ModelTest::ClearRecords()
{
    // The importer's own calls list is not cleared here.
    beeps = 0;
    messages.clear();
    errors.clear();
    effects.clear();
    documents.clear();
    progressWindows.clear();
}

RGBQuad ModelTest::PageColour(int page)
{
    RGBQuad c;
    // Blue and green tell pages 1 to 255 apart: page 3 is blue 3, green 252. Page 256 would wrap
    // to the colour of page 0, so the search in PageShown stops at 255.
    c.Blue = static_cast<uint8_t>(page);
    c.Green = static_cast<uint8_t>(255 - page);
    c.Red = 128;
    return c;
}

int ModelTest::PageShown(const Bitmap& bitmap)
{
    if (bitmap.Empty())
        return 0;
    // The centre is read because the corner pixel of a fixture page is black. The match is exact,
    // so a blended or foreign colour gives 0.
    const RGBQuad c = bitmap.PixelColor(bitmap.Width() / 2, bitmap.Height() / 2);
    for (int page = 1; page < 256; ++page) {
        const RGBQuad p = PageColour(page);
        if (c.Blue == p.Blue && c.Green == p.Green && c.Red == p.Red)
            return page;
    }
    return 0;
}

void ModelTest::WritePage(const std::string& path, int page, int width, int height)
{
    MakeBitmap24(width, height, [page](int x, int y) { return (x == 0 && y == 0) ? RGBQuad{} : PageColour(page); })
        .SaveToFile(path);
}

std::string ModelTest::MakeScore(const std::string& name, int pages, int width, int height, const std::string& folder)
{
    const std::string dir = ScoresDir() + folder + "/";
    fs::create_directories(dir);
    // Page 1 has no number and later ones are one behind: three pages of SONATA are SONATA.BMP,
    // SONATA1.BMP and SONATA2.BMP.
    for (int page = 1; page <= pages; ++page)
        WritePage(dir + name + (page == 1 ? "" : std::to_string(page - 1)) + ".BMP", page, width, height);
    return dir + name + ".BMP";
}

int ModelTest::Page(Slot slot) const
{
    const SlotView view = viewer->Shows(slot);
    return view.content == SlotView::Content::Nothing ? 0 : PageShown(view.bitmap);
}
