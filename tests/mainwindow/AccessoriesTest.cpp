// Help, About, the maker-information dialog and its link label.
#include "dialogs/URLLink.h"
#include "support/ViewerFixture.h"

#include <QApplication>
#include <QWidget>
#include <set>
#include <string>
#include <vector>

namespace {
using AccessoriesTest = ViewerTest;

// Hidden windows count as top-level widgets too, so visibility is tested as well as the title.
int VisibleWindowsTitled(const QString& title)
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == title)
            ++n;
    return n;
}
}   // namespace

TEST_F(AccessoriesTest, ManualShowsTheHelpFileOfTheInstallFolder)
{
    CreateForms();
    Click(Form1->mnuManual);
    ASSERT_EQ(services.helps.size(), 1u);
    // The name is appended without a separator, so Home() has to end with one.
    EXPECT_EQ(services.helps[0].file, Home() + "FoliHelp.hlp");
    EXPECT_EQ(services.helps[0].command, HELP_CONTENTS);
    EXPECT_EQ(services.helps[0].data, 0);
    EXPECT_TRUE(services.errors.empty());
}

TEST_F(AccessoriesTest, AboutShowsTitleWithVersionAndRightsNotice)
{
    CreateForms();
    Click(Form1->MnuAbout);
    ASSERT_EQ(services.abouts.size(), 1u);
    EXPECT_EQ(services.abouts[0].title, "Folivant Sheet Music Viewer Ver 1.000.001");
    EXPECT_EQ(services.abouts[0].text, "Copyright (C) 2026 TALVOR. MIT License.");
}

TEST_F(AccessoriesTest, MakerDialogIsOneWindowHoweverOftenTheCommandRuns)
{
    CreateForms();
    // Kept to show later that repeated commands reuse the dialog made by CreateForms and do not
    // replace it.
    TForm2* dialog = Form2;
    const QString title = QString::fromUtf8("TALVOR Infomation");
    EXPECT_FALSE(dialog->Visible());
    EXPECT_EQ(VisibleWindowsTitled(title), 0);

    for (int i = 0; i < 3; ++i)
        Click(Form1->mnuTALVOR);
    EXPECT_EQ(Form2, dialog);
    EXPECT_TRUE(dialog->Visible());
    EXPECT_EQ(VisibleWindowsTitled(title), 1);

    // OK hides the dialog without destroying it: the same object is examined next and shown again
    // by the menu command below.
    dialog->OKBitBtn->Click();
    EXPECT_FALSE(dialog->Visible());
    EXPECT_EQ(VisibleWindowsTitled(title), 0);

    Click(Form1->mnuTALVOR);
    EXPECT_TRUE(dialog->Visible());
    EXPECT_EQ(VisibleWindowsTitled(title), 1);
}

TEST_F(AccessoriesTest, MakerDialogLinkOpensTheHomePage)
{
    CreateForms();
    Click(Form1->mnuTALVOR);
    Form2->URLLink1->Click();
    ASSERT_EQ(services.documents.size(), 1u);
    EXPECT_EQ(services.documents[0].path, Form2->URLLink1->Link());
    EXPECT_EQ(services.documents[0].showCommand, SW_SHOWNORMAL);
    // rfind with position 0 can match only at the very start, so this tests the prefix.
    EXPECT_EQ(Form2->URLLink1->Link().rfind("https://", 0), 0u);
}

TEST_F(AccessoriesTest, LogoIs371SquareWith256Colours)
{
    CreateForms();
    const Bitmap& logo = Form2->Image1->Picture()->Bitmap();
    ASSERT_EQ(logo.Width(), 371);
    ASSERT_EQ(logo.Height(), 371);
    EXPECT_EQ(logo.GetPixelFormat(), PixelFormat::pf8bit);
    ASSERT_EQ(logo.Palette().size(), 256u);
    // Something is drawn on a white ground: the corner is paper, the middle of the letter is ink.
    EXPECT_EQ(logo.PixelColor(0, 0), (RGBQuad{255, 255, 255, 0}));
    // At 8 bits per pixel a scan line holds one palette index per byte, so this collects the
    // indices in use, not colours.
    std::set<uint8_t> indices;
    for (int y = 0; y < logo.Height(); ++y)
        for (int x = 0; x < logo.Width(); ++x)
            indices.insert(logo.ScanLine(y)[x]);
    EXPECT_TRUE(indices.count(0) && indices.count(255));
    EXPECT_GT(indices.size(), 16u);   // smoothed edges use the shades between
}

// Gives each test a link label on a form of its own, with two fonts that differ only in colour, so
// that a swap is visible.
class LinkLabelTest : public ViewerTest {
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        host = std::make_unique<Form>();
        // The form is passed as owner, so the test keeps a plain pointer and never deletes the
        // label itself.
        link = new TURLLink(host.get());
        link->SetParent(host.get());
        normal.Color = clBlue;
        normal.Height = 13;
        normal.Underline = true;
        focus = normal;
        focus.Color = clMaroon;
        link->SetFont(normal);
        link->SetFocusFont(focus);
    }
    void TearDown() override
    {
        // The form goes first, while what ViewerTest set up still exists; link must not be used
        // after this.
        host.reset();
        ViewerTest::TearDown();
    }

    std::unique_ptr<Form> host;
    TURLLink* link = nullptr;
    TFont normal, focus;
};

TEST_F(LinkLabelTest, FontSwapsOnEnterAndComesBackExactlyOnLeave)
{
    // Entering and leaving must work while both handlers are empty.
    link->MouseEnter();   // no handlers assigned yet
    EXPECT_EQ(link->Font(), focus);
    link->MouseLeave();
    EXPECT_EQ(link->Font(), normal);

    std::vector<std::string> events;
    // The handler also checks its sender: anything but the label would be recorded as "enter?" and
    // fail the comparison below.
    link->OnMouseEnter = [&](Component* s) { events.push_back(s == link ? "enter" : "enter?"); };
    link->OnMouseLeave = [&](Component* s) { events.push_back(s == link ? "leave" : "leave?"); };

    // The font is changed while the mouse is away: that font, not the first one, comes back.
    TFont changed = normal;
    // Several fields change at once, so a restore that brought back the colour alone would fail.
    changed.Name = "Times New Roman";
    changed.Height = 20;
    changed.Color = clRed;
    changed.Bold = true;
    link->SetFont(changed);
    link->MouseEnter();
    EXPECT_EQ(link->Font(), focus);
    link->MouseLeave();
    EXPECT_EQ(link->Font(), changed);
    EXPECT_EQ(events, (std::vector<std::string>{"enter", "leave"}));
}

TEST_F(LinkLabelTest, ClickOpensTheLinkOnlyWhenItFitsTheBuffer)
{
    link->Click();   // empty link
    EXPECT_TRUE(services.documents.empty());

    // Contains quotes, a space, a semicolon and an ampersand, which must reach the opening call
    // unchanged.
    const std::string base = "https://www.talvor.example/q?a=1;b='x y'&c=\"z\"#";
    // Pads the address to exactly 255 bytes, the longest that is still opened.
    std::string fits = base + std::string(255 - base.size(), 'f');
    link->SetLink(fits);
    link->Click();
    ASSERT_EQ(services.documents.size(), 1u);
    EXPECT_EQ(services.documents[0].path, fits);
    EXPECT_EQ(services.documents[0].showCommand, SW_SHOWNORMAL);

    // One byte more: cut to 255 it would be another address, so nothing is opened.
    link->SetLink(fits + "g");
    link->Click();
    EXPECT_EQ(services.documents.size(), 1u);
    EXPECT_TRUE(services.errors.empty());
}

TEST_F(LinkLabelTest, AHandlerAssignedLaterReplacesTheLinkClick)
{
    // The link is not empty and fits, so without the handler this click would open it.
    link->SetLink("https://www.talvor.example/");
    int clicks = 0;
    link->OnClick = [&](Component*) { ++clicks; };
    link->Click();
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(services.documents.empty());
}
