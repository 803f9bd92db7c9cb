// Concert programmes: the file's lines read into pieces (comments, relative paths, caps), and a
// programme played through the page keys, across the pieces' borders, with pieces that cannot be
// opened skipped and reported once.
#include "viewer/ModelFixture.h"

#include "viewer/PagePreparer.h"

#include <sys/stat.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// ---- Reading the file -------------------------------------------------------------------------

struct ParseCase {
    const char* what;
    std::string text;
    std::vector<std::pair<std::string, int>> pieces;   // path, line
    Setlist::Problem problem;
};

TEST(SetlistTest, ReadsPiecesFromTheText)
{
    using P = Setlist::Problem;
    const ParseCase cases[] = {
        {"comments, blanks, relative and absolute paths",
         "# Recital\n\nsonata.pdf\n  # an indented comment\n  sub/etude.bmp  \n/abs/rondo.tif\n",
         {{"/prog/sonata.pdf", 3}, {"/prog/sub/etude.bmp", 5}, {"/abs/rondo.tif", 6}},
         P::None},
        {"CRLF lines, a byte order mark, no newline at the end", "\xEF\xBB\xBF" "a.bmp\r\n\r\nb.pdf",
         {{"/prog/a.bmp", 1}, {"/prog/b.pdf", 3}}, P::None},
        {"Korean names", "소나타.pdf\n", {{"/prog/소나타.pdf", 1}}, P::None},
        {"only comments", "# nothing yet\n\n   \n", {}, P::NoPieces},
        {"a NUL byte", std::string("a.bmp\n\0b.bmp\n", 13), {}, P::NotText},
        {"bytes that are no UTF-8", "caf\xE9.bmp\n", {}, P::NotText},
        {"an overlong form", "\xC0\xAF.bmp\n", {}, P::NotText},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Setlist list = ParseSetlist(c.text, "/prog/");
        EXPECT_EQ(list.problem, c.problem);
        std::vector<std::pair<std::string, int>> got;
        for (const SetlistPiece& p : list.pieces)
            got.push_back({p.path, p.line});
        EXPECT_EQ(got, c.pieces);
    }
    EXPECT_EQ(ParseSetlist("dir/Sonata No.2.pdf", "/").pieces.at(0).name, "Sonata No.2");
}

TEST(SetlistTest, CapsPiecesAndSize)
{
    std::string text;
    for (int i = 0; i < kSetlistMaxPieces; ++i)
        text += "# piece\np" + std::to_string(i) + ".bmp\n";
    EXPECT_EQ(ParseSetlist(text, "/").pieces.size(), static_cast<size_t>(kSetlistMaxPieces));
    const Setlist over = ParseSetlist(text + "one-more.bmp\n", "/");
    EXPECT_EQ(over.problem, Setlist::Problem::TooManyPieces);
    EXPECT_TRUE(over.pieces.empty());

    TempDir dir;
    const std::string big = dir.Str() + "/big.setlist";
    WriteText(big, std::string(kSetlistMaxBytes + 1, '#'));
    EXPECT_EQ(ReadSetlist(big).problem, Setlist::Problem::TooLarge);
    WriteText(big, "#" + std::string(kSetlistMaxBytes - 7, ' ') + "\na.bmp");
    const Setlist justFits = ReadSetlist(big);
    EXPECT_EQ(justFits.problem, Setlist::Problem::None);
    ASSERT_EQ(justFits.pieces.size(), 1u);
    EXPECT_EQ(justFits.pieces[0].path, dir.Str() + "/a.bmp");

    // Refused at once, without waiting for a writer.
    const std::string fifo = dir.Str() + "/pipe.setlist";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(ReadSetlist(fifo).problem, Setlist::Problem::NotAFile);
    fs::create_directory(dir.Str() + "/folder.setlist");
    EXPECT_EQ(ReadSetlist(dir.Str() + "/folder.setlist").problem, Setlist::Problem::NotAFile);
    EXPECT_EQ(ReadSetlist(dir.Str() + "/missing.setlist").problem, Setlist::Problem::Unreadable);
    EXPECT_TRUE(IsSetlistFile("/a/Recital.SETLIST"));
    EXPECT_FALSE(IsSetlistFile("/a/setlist"));
}

// ---- Playing a programme ----------------------------------------------------------------------

class ProgrammeTest : public ModelTest {
protected:
    // ALLEGRO (2 pages), a missing score on line 4, ADAGIO (a PDF of 3 pages), RONDO (1 page).
    std::string MakeRecital()
    {
        MakeScore("ALLEGRO", 2, 40, 30, "one");
        MakeScore("RONDO", 1, 40, 30, "two");
        WriteText(ScoresDir() + "ADAGIO.pdf", "%PDF-1.4 (the importer here makes its pages)\n");
        const std::string file = ScoresDir() + "Recital.setlist";
        WriteText(file, "# Recital\none/ALLEGRO.BMP\n\nGONE.BMP\nADAGIO.pdf\n" + ScoresDir() + "two/RONDO.BMP\n");
        return file;
    }
    std::string PieceTitle() const
    {
        const std::string& t = viewer->Title();
        const size_t at = t.find("...");
        return at == std::string::npos ? t : t.substr(at + 3);
    }
    int PieceFailures() const { return static_cast<int>(std::count(messages.begin(), messages.end(), MessageKind::PieceFailed)); }
};

struct ProgrammeStep {
    PageAction key;
    const char* title;
    int page;
    const char* header;
};

TEST_F(ProgrammeTest, PageKeysCrossThePiecesBorders)
{
    using A = PageAction;
    const ProgrammeStep walk[] = {
        {A::NextPage, "ALLEGRO — 1/4", 2, "Page #2"},
        {A::NextPage, "ALLEGRO — 1/4", 2, "End Page"},
        {A::NextPage, "ADAGIO — 3/4", 1, "Page #1"},   // the missing piece skipped
        {A::NextPage, "ADAGIO — 3/4", 2, "Page #2"},
        {A::FirstPage, "ADAGIO — 3/4", 1, "Page #1"},  // Home stays in the piece
        {A::PreviousPage, "ALLEGRO — 1/4", 2, "Page #2"},
        {A::NextPage, "ALLEGRO — 1/4", 2, "End Page"},
        {A::NextPage, "ADAGIO — 3/4", 1, "Page #1"},
        {A::NextPage, "ADAGIO — 3/4", 2, "Page #2"},
        {A::NextPage, "ADAGIO — 3/4", 3, "Page #3"},
        {A::NextPage, "ADAGIO — 3/4", 3, "End Page"},
        {A::NextPage, "RONDO — 4/4", 1, "Page #1"},
        {A::NextPage, "RONDO — 4/4", 1, "End Page"},
        {A::NextPage, "RONDO — 4/4", 1, "End Page"},   // the programme's end
        {A::PreviousPage, "ADAGIO — 3/4", 3, "Page #3"},
        {A::PreviousPage, "ADAGIO — 3/4", 2, "Page #2"},
    };
    for (DisplayMode mode : {DisplayMode::Right, DisplayMode::Left})
        for (bool preparing : {false, true}) {
            SCOPED_TRACE(std::string(ModeName(mode)) + (preparing ? " preparing" : ""));
            prepare = preparing;
            Start();
            Open(MakeRecital());
            Mode(mode);
            const Slot slot = mode == DisplayMode::Left ? Slot::Left : Slot::Right;
            EXPECT_EQ(PieceTitle(), "ALLEGRO — 1/4");
            EXPECT_EQ(Page(slot), 1);
            int step = 0;
            for (const ProgrammeStep& s : walk) {
                SCOPED_TRACE("step " + std::to_string(++step));
                if (preparing)
                    viewer->Preparer()->WaitIdle();
                Press(s.key);
                EXPECT_EQ(PieceTitle(), s.title);
                EXPECT_EQ(Page(slot), s.page);
                EXPECT_EQ(Header(slot), s.header);
            }
            EXPECT_TRUE(errors.empty()) << errors.front();
            // The missing piece, once, naming its line and its file.
            ASSERT_EQ(PieceFailures(), 1);
            for (const Effect& e : effects)
                if (e.kind == Effect::Kind::Message && e.message == MessageKind::PieceFailed) {
                    EXPECT_EQ(e.page, 4);
                    EXPECT_EQ(e.detail, ScoresDir() + "GONE.BMP");
                }
            Stop();
            ClearRecords();
        }
}

// On a piece's last spread the next piece's first spread is made ahead from its own folder, and
// Page Down into it shows those pages; a page file saved over after that is read afresh.
TEST_F(ProgrammeTest, NextPiecesFirstSpreadIsMadeAhead)
{
    struct Case {
        DisplayMode mode;
        bool scaled;
    };
    for (const Case c : {Case{DisplayMode::Right, true}, Case{DisplayMode::TwoPages, false}}) {
        SCOPED_TRACE(std::string(ModeName(c.mode)) + (c.scaled ? " scaled" : ""));
        MakeScore("FIRST", 2, 40, 30, "a");
        const std::string second = MakeScore("SECOND", 2, 40, 30, "b");
        const std::string file = ScoresDir() + "Pair.setlist";
        WriteText(file, "a/FIRST.BMP\nb/SECOND.BMP\n");
        prepare = true;
        Start();
        Open(file);
        Mode(c.mode);
        if (c.scaled != viewer->AutoScaleOn())
            Apply(viewer->ToggleAutoScale());
        const bool two = c.mode == DisplayMode::TwoPages;
        const Slot slot = two ? Slot::Left : Slot::Right;
        const size_t spread = two ? 2 : 1;

        // Round 1 as made ahead; round 2 with page 1 of the next piece saved over after that.
        for (int round = 1; round <= 2; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            while (Header(slot) != "End Page") {
                viewer->Preparer()->WaitIdle();
                Press(PageAction::NextPage);
                ASSERT_EQ(PieceTitle(), "FIRST — 1/2");
            }
            viewer->Preparer()->WaitIdle();
            if (round == 2)
                WritePage(second, 5);
            const size_t served = viewer->Preparer()->Served();
            Press(PageAction::NextPage);
            EXPECT_EQ(PieceTitle(), "SECOND — 2/2");
            EXPECT_EQ(Header(slot), "Page #1");
            EXPECT_EQ(Page(slot), round == 1 ? 1 : 5);
            if (two) {
                EXPECT_EQ(Page(Slot::Right), 2);
            }
            EXPECT_EQ(viewer->AutoScaleOn(), c.scaled);
            EXPECT_EQ(viewer->Preparer()->Served(), served + (round == 1 ? spread : spread - 1));
            // The score's own folder is only read.
            EXPECT_EQ(std::distance(fs::directory_iterator(ScoresDir() + "b"), fs::directory_iterator()), 2);
            Press(PageAction::PreviousPage);
            ASSERT_EQ(PieceTitle(), "FIRST — 1/2");
        }
        EXPECT_TRUE(errors.empty()) << errors.front();
        EXPECT_TRUE(messages.empty());
        Stop();
        ClearRecords();
    }
}

TEST_F(ProgrammeTest, TwoPagesAndTheMenuOfPieces)
{
    Start();
    Open(MakeRecital());
    ASSERT_TRUE(viewer->Enabled(Command::Programme));
    ASSERT_EQ(viewer->Programme().size(), 4u);
    EXPECT_EQ(viewer->Programme()[2].name, "ADAGIO");

    Apply(viewer->PickPiece(2));
    EXPECT_EQ(PieceTitle(), "ADAGIO — 3/4");
    EXPECT_EQ(viewer->PieceIndex(), 2);
    EXPECT_EQ(std::make_pair(Page(Slot::Left), Page(Slot::Right)), std::make_pair(1, 2));
    // Page Up from the first spread: the previous piece's last spread, the missing one skipped.
    Press(PageAction::PreviousPage);
    EXPECT_EQ(PieceTitle(), "ALLEGRO — 1/4");
    EXPECT_EQ(std::make_pair(Page(Slot::Left), Page(Slot::Right)), std::make_pair(1, 2));
    Press(PageAction::NextPage);
    EXPECT_EQ(std::make_pair(Page(Slot::Left), Page(Slot::Right)), std::make_pair(2, 0));
    Press(PageAction::NextPage);
    EXPECT_EQ(Header(Slot::Left), "End Page");
    Press(PageAction::NextPage);
    EXPECT_EQ(PieceTitle(), "ADAGIO — 3/4");

    // The missing piece picked: reported (once in the programme), the piece on show stays.
    Apply(viewer->PickPiece(1));
    EXPECT_EQ(PieceTitle(), "ADAGIO — 3/4");
    EXPECT_EQ(PieceFailures(), 1);

    // Another score opened on its own ends the programme.
    Open(MakeScore("SOLO", 1));
    EXPECT_FALSE(viewer->Enabled(Command::Programme));
    EXPECT_TRUE(viewer->Programme().empty());
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(ProgrammeTest, PiecesThatCannotOpenAreSkipped)
{
    // Each line below the first good piece is hostile; the last is good again.
    MakeScore("FIRST", 1, 40, 30, "a");
    MakeScore("LAST", 2, 40, 30, "b");
    fs::create_directories(ScoresDir() + "empty");
    ASSERT_EQ(::mkfifo((ScoresDir() + "PIPE.BMP").c_str(), 0600), 0);
    WriteFileBytes(ScoresDir() + "BROKEN.BMP", {'B', 'M', 0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0, 54, 0, 0, 0});
    const std::string file = ScoresDir() + "Hostile.setlist";
    WriteText(file, "a/FIRST.BMP\nPIPE.BMP\nHostile.setlist\nempty\nBROKEN.BMP\nb/LAST.BMP\n");
    // With pages made ahead: the piece after the first one shown is a FIFO, and the broken piece
    // comes right after the first further below.
    prepare = true;
    for (DisplayMode mode : {DisplayMode::TwoPages, DisplayMode::Centre}) {
        SCOPED_TRACE(ModeName(mode));
        Start(file);
        Mode(mode);
        EXPECT_EQ(PieceTitle(), "FIRST — 1/6");
        viewer->Preparer()->WaitIdle();   // the FIFO is not waited on
        Press(PageAction::NextPage);
        Press(PageAction::NextPage);
        EXPECT_EQ(PieceTitle(), "LAST — 6/6");
        std::vector<int> lines;
        for (const Effect& e : effects)
            if (e.kind == Effect::Kind::Message)
                lines.push_back(e.message == MessageKind::PieceFailed ? e.page : -1);
        EXPECT_EQ(lines, (std::vector<int>{2, 3, 4, 5}));
        EXPECT_TRUE(errors.empty());
        // Back over them: nothing said again, the first piece's last page.
        ClearRecords();
        Press(PageAction::PreviousPage);
        EXPECT_EQ(PieceTitle(), "FIRST — 1/6");
        EXPECT_EQ(Page(mode == DisplayMode::TwoPages ? Slot::Left : Slot::Right), 1);
        EXPECT_TRUE(messages.empty());
        Stop();
        ClearRecords();
    }

    // A broken last piece: the piece on show comes back, and the keys go on.
    WriteText(file, "a/FIRST.BMP\nBROKEN.BMP\n");
    Start(file);
    Mode(DisplayMode::TwoPages);   // the settings remember the last mode above
    viewer->Preparer()->WaitIdle();
    Press(PageAction::NextPage);
    Press(PageAction::NextPage);
    EXPECT_EQ(PieceTitle(), "FIRST — 1/2");
    EXPECT_EQ(Page(Slot::Left), 1);
    EXPECT_EQ(PieceFailures(), 1);
    Press(PageAction::FirstPage);
    EXPECT_EQ(Header(Slot::Left), "Page #1");
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(ProgrammeTest, RefusedFilesAndFailedImportsLeaveTheScoreOnShow)
{
    Start();
    Open(MakeScore("SOLO", 2));
    Press(PageAction::NextPage);
    const std::string big = ScoresDir() + "Big.setlist", none = ScoresDir() + "None.setlist";
    WriteText(big, std::string(kSetlistMaxBytes + 10, '\n'));
    WriteText(none, "# to do\n");
    for (const std::string& file : {big, none}) {
        ClearRecords();
        Open(file);
        ASSERT_EQ(messages, std::vector<MessageKind>{MessageKind::ProgrammeRefused});
        EXPECT_EQ(effects.back().detail, file);
        EXPECT_EQ(PieceTitle(), "SOLO");
        EXPECT_EQ(Page(Slot::Left), 2);
        EXPECT_FALSE(viewer->Enabled(Command::Programme));
    }
    // Every piece an import that fails: one report each, no import message of its own.
    importer.failWith = OpenFailure::Damaged;
    const std::string pdfs = ScoresDir() + "Pdfs.setlist";
    WriteText(pdfs, "one.pdf\ntwo.pdf\n");
    ClearRecords();
    Open(pdfs);
    EXPECT_EQ(messages, (std::vector<MessageKind>{MessageKind::PieceFailed, MessageKind::PieceFailed}));
    EXPECT_EQ(PieceTitle(), "SOLO");
    EXPECT_EQ(Page(Slot::Left), 2);
    Press(PageAction::PreviousPage);
    EXPECT_EQ(Page(Slot::Left), 1);
}

TEST_F(ProgrammeTest, EachPieceKeepsItsOwnPlaceAndMarks)
{
    scoreStateFile = Home() + "state/scores.ini";
    Start();
    Open(MakeRecital());
    Apply(viewer->SetJumpText(JumpMark::Segno, "2"));
    Press(PageAction::NextPage);
    Press(PageAction::NextPage);
    Press(PageAction::NextPage);   // on to ADAGIO, at its first page
    EXPECT_EQ(PieceTitle(), "ADAGIO — 3/4");
    EXPECT_EQ(Page(Slot::Left), 1);
    EXPECT_EQ(viewer->JumpText(JumpMark::Segno), "1");
    Apply(viewer->GoToPage(3));
    // Picked from the menu, a piece is taken up where it was left, with its own marks.
    Apply(viewer->PickPiece(0));
    EXPECT_EQ(PieceTitle(), "ALLEGRO — 1/4");
    EXPECT_EQ(viewer->JumpText(JumpMark::Segno), "2");
    EXPECT_EQ(Page(Slot::Left), 2);   // left with page 2 on the left
    Apply(viewer->PickPiece(2));
    EXPECT_EQ(Page(Slot::Left), 3);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

}  // namespace

namespace {

// The pre-concert check walks every piece, lists what does not open, and leaves the piece on show
// and every piece's kept place as they were.
TEST_F(ProgrammeTest, ConcertCheckWalksEveryPiece)
{
    scoreStateFile = Home() + "state/scores.ini";
    Start();
    Open(MakeRecital());
    Apply(viewer->PickPiece(2));   // ADAGIO, left at page 3
    Apply(viewer->GoToPage(3));
    Apply(viewer->PickPiece(0));   // ALLEGRO, on its page 2
    Press(PageAction::NextPage);
    ClearRecords();

    Run(Command::ConcertCheck);
    ASSERT_EQ(messages, std::vector<MessageKind>{MessageKind::PagesChecked});
    const PageCheckReport& report = effects.back().check;
    ASSERT_EQ(report.pieces.size(), 4u);
    std::vector<std::pair<bool, int>> pieces;
    for (const PageCheckReport::Piece& p : report.pieces)
        pieces.push_back({p.opened, p.pagesChecked});
    EXPECT_EQ(pieces, (std::vector<std::pair<bool, int>>{{true, 2}, {false, 0}, {true, 3}, {true, 1}}));
    EXPECT_EQ(report.pagesChecked, 6);
    EXPECT_GT(report.slowestPage, 0);
    EXPECT_FALSE(report.slowestPiece.empty());
    EXPECT_EQ(PieceTitle(), "ALLEGRO — 1/4");
    EXPECT_EQ(Page(Slot::Left), 2);

    Apply(viewer->PickPiece(2));
    EXPECT_EQ(Page(Slot::Left), 3);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

}  // namespace

namespace {

// A piece's import cancelled from its progress window: not reported, no further piece tried, the
// piece on show stays; the next Page Down tries that piece again.
TEST_F(ProgrammeTest, CancelledImportStaysOnThePieceOnShow)
{
    Start();
    Open(MakeRecital());
    Press(PageAction::NextPage);
    Press(PageAction::NextPage);   // "End Page" of ALLEGRO
    importer.cancel = true;
    ClearRecords();
    Press(PageAction::NextPage);
    // Only the missing piece on the way is reported.
    EXPECT_EQ(messages, std::vector<MessageKind>{MessageKind::PieceFailed});
    EXPECT_EQ(PieceTitle(), "ALLEGRO — 1/4");
    EXPECT_EQ(Page(Slot::Left), 2);
    importer.cancel = false;
    Press(PageAction::NextPage);
    EXPECT_EQ(PieceTitle(), "ADAGIO — 3/4");
    EXPECT_EQ(messages.size(), 1u);   // the missing piece is not reported again
    EXPECT_TRUE(errors.empty()) << errors.front();
}

}  // namespace
