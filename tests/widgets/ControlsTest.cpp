// Ownership, the alignment layout, and the plain controls' own behaviour (edit boxes, buttons,
// labels, visibility).
#include "desktop/Application.h"
#include "widgets/Controls.h"
#include "core/Conversions.h"
#include "image/Exception.h"
#include "widgets/QtWidgets.h"
#include "support/RecordingServices.h"

#include <QEnterEvent>
#include <QFont>
#include <QFontInfo>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Brace initialisation in the tests depends on the field order left, top, width, height, and
// operator== lets EXPECT_EQ compare two of these directly.
struct Rect {
    int left, top, width, height;
    bool operator==(const Rect& o) const
    {
        return left == o.left && top == o.top && width == o.width && height == o.height;
    }
};

// Declared in the namespace of Rect so that GoogleTest finds it by argument-dependent lookup and
// prints readable bounds when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Rect& r)
{
    return os << "(" << r.left << ", " << r.top << ", " << r.width << " x " << r.height << ")";
}

// The bounds the control itself reports. WidgetBoundsOf reads the same four numbers from the Qt
// widget, so comparing the two shows whether wrapper and widget agree.
Rect BoundsOf(const Control* c) { return {c->Left(), c->Top(), c->Width(), c->Height()}; }

Rect WidgetBoundsOf(const Control* c)
{
    const QRect g = c->Widget()->geometry();
    return {g.x(), g.y(), g.width(), g.height()};
}

// A parent panel without border or bevel, so its client area is its whole size.
Panel* PlainPanel(Component* owner, WinControl* parent, int width, int height)
{
    auto* p = new Panel(owner);
    // A new panel has a raised outer bevel that takes one pixel from each side; left on, every
    // expected rectangle below would shrink and shift.
    p->SetBevelOuter(bvNone);
    p->SetBounds(0, 0, width, height);
    if (parent)
        p->SetParent(parent);
    return p;
}

// Makes an aligned panel that joins its parent last, with size and alignment already set. Callers
// pass 0 or a dummy such as 5 for a dimension the layout will replace; only the thickness of an
// edge panel, or the full bounds with alNone, matters.
Panel* Child(Component* owner, WinControl* parent, TAlign align, int left, int top, int width, int height)
{
    auto* c = new Panel(owner);
    c->SetBounds(left, top, width, height);
    c->SetAlign(align);
    c->SetParent(parent);
    return c;
}

// Appends its name to the log when destroyed, which makes the order of deletion visible to a test.
class Recorder : public Component {
public:
    Recorder(Component* owner, std::vector<std::string>& log, std::string name)
        : Component(owner), log_(log), name_(std::move(name))
    {
    }
    ~Recorder() override { log_.push_back(name_); }

private:
    // Held by reference, so the vector must outlive the recorders that write to it.
    std::vector<std::string>& log_;
    std::string name_;
};

// Members are destroyed in reverse order: root first, taking the controls it owns with it, while
// app and services still exist. Keep root declared last. Tests create controls with plain new and
// leave their deletion to root or another owner.
class ControlsTest : public ::testing::Test {
protected:
    ControlsTest() { app.SetServices(&services); }
    RecordingServices services;
    TApplication app;
    Component root{nullptr};
};

}   // namespace

// --- Ownership ---------------------------------------------------------------------------------

TEST_F(ControlsTest, OwnerDeletesItsComponentsLastCreatedFirst)
{
    // Stands outside the block because the recorders still write to it while owner is being
    // destroyed at the closing brace.
    std::vector<std::string> log;
    {
        Component owner(nullptr);
        new Recorder(&owner, log, "first");
        auto* second = new Recorder(&owner, log, "second");
        new Recorder(&owner, log, "third");
        delete second;   // goes early and leaves its owner's list
        EXPECT_EQ(owner.Components().size(), 2u);
        EXPECT_EQ(log, std::vector<std::string>{"second"});
    }
    // "second" was deleted by hand; the end of the block then deletes the remaining two in
    // reverse, "third" before "first". A second entry for "second" would mean it had stayed in the
    // owner's list.
    EXPECT_EQ(log, (std::vector<std::string>{"second", "third", "first"}));
}

TEST_F(ControlsTest, ControlDestroyedAtRunTimeLeavesItsParentAndTheLayout)
{
    // The overlays of the page display: made at run time, owned by the panel, aligned client.
    Panel* slot = PlainPanel(&root, nullptr, 100, 80);
    Panel* header = Child(&root, slot, alTop, 0, 0, 0, 15);
    // Owned by slot, unlike header, which root owns. That is why slot's component list must be
    // empty once the overlay is gone, while its control list still holds header.
    auto* overlay = new Image(slot);
    overlay->SetAlign(alClient);
    overlay->SetParent(slot);
    // The header takes 15 of the 80 pixels of height, leaving 65 for the client.
    EXPECT_EQ(BoundsOf(overlay), (Rect{0, 15, 100, 65}));
    ASSERT_EQ(slot->Controls().size(), 2u);

    delete overlay;
    EXPECT_EQ(slot->Controls(), std::vector<Control*>{header});
    EXPECT_TRUE(slot->Components().empty());
    // Changing the height triggers a new layout, which would run into a dangling pointer if the
    // overlay were still listed.
    header->SetHeight(20);   // the panel goes on laying out what is left
    EXPECT_EQ(BoundsOf(header), (Rect{0, 0, 100, 20}));
}

TEST_F(ControlsTest, ParentDestroyedBeforeAChildOwnedElsewhereLeavesTheChildWithoutParent)
{
    Panel* frame = PlainPanel(&root, nullptr, 50, 50);
    // Owned by root and only parented to frame, so deleting frame must not delete it.
    auto* image = new Image(&root);
    image->SetParent(frame);
    delete frame;
    EXPECT_EQ(image->Parent(), nullptr);
    // Qt deletes child widgets along with their parent widget, so this call also relies on the
    // image's widget having been detached before the frame's widget went.
    EXPECT_FALSE(image->Widget()->isVisible());
}

// --- Alignment ---------------------------------------------------------------------------------

TEST_F(ControlsTest, EdgesAreLaidOutTopBottomLeftRightThenClientFillsTheRest)
{
    Panel* parent = PlainPanel(&root, nullptr, 200, 100);
    // Created in the opposite order, to show that the kind decides, not creation.
    Panel* client = Child(&root, parent, alClient, 0, 0, 5, 5);
    Panel* right = Child(&root, parent, alRight, 0, 0, 40, 5);
    Panel* left = Child(&root, parent, alLeft, 0, 0, 30, 5);
    Panel* bottom = Child(&root, parent, alBottom, 0, 0, 5, 20);
    Panel* top = Child(&root, parent, alTop, 0, 0, 5, 10);

    // Top and bottom take the full width first; left and right get the 100 - 10 - 20 = 70 pixels
    // of height between them, and the client gets 200 - 30 - 40 = 130 of width.
    EXPECT_EQ(BoundsOf(top), (Rect{0, 0, 200, 10}));
    EXPECT_EQ(BoundsOf(bottom), (Rect{0, 80, 200, 20}));
    EXPECT_EQ(BoundsOf(left), (Rect{0, 10, 30, 70}));
    EXPECT_EQ(BoundsOf(right), (Rect{160, 10, 40, 70}));
    EXPECT_EQ(BoundsOf(client), (Rect{30, 10, 130, 70}));
    // The widgets show exactly our geometry.
    for (Panel* c : {top, bottom, left, right, client})
        EXPECT_EQ(WidgetBoundsOf(c), BoundsOf(c));
}

TEST_F(ControlsTest, SameKindGoesByPositionThenCreation)
{
    Panel* parent = PlainPanel(&root, nullptr, 100, 100);
    Panel* a = Child(&root, parent, alTop, 0, 0, 0, 10);
    Panel* b = Child(&root, parent, alTop, 0, 0, 0, 20);   // same top: after a, its elder
    EXPECT_EQ(a->Top(), 0);
    EXPECT_EQ(b->Top(), 10);
    // The -5 only serves as a sort key: it puts b before a, whose top is 0, and the layout then
    // overwrites it with 0 and pushes a down by b's height of 20.
    b->SetTop(-5);   // moved above a: now first
    EXPECT_EQ(b->Top(), 0);
    EXPECT_EQ(a->Top(), 20);

    Panel* c = Child(&root, parent, alRight, 0, 0, 10, 0);   // created first, same right edge
    Panel* d = Child(&root, parent, alRight, 0, 0, 10, 0);
    // Right-aligned panels stack inwards from the right edge: c at 100 - 10 = 90, then d at 90 -
    // 10 = 80.
    EXPECT_EQ(c->Left(), 90);
    EXPECT_EQ(d->Left(), 80);
}

TEST_F(ControlsTest, HiddenChildrenTakeNoSpaceAndNoneKeepsItsBounds)
{
    Panel* parent = PlainPanel(&root, nullptr, 200, 100);
    Panel* left = Child(&root, parent, alLeft, 0, 0, 60, 0);
    Panel* client = Child(&root, parent, alClient, 0, 0, 0, 0);
    // Without an alignment it neither takes space nor is moved, so the client area computed around
    // it stays 140 wide although the two overlap.
    Panel* free = Child(&root, parent, alNone, 33, 44, 55, 66);
    EXPECT_EQ(BoundsOf(client), (Rect{60, 0, 140, 100}));

    left->Hide();
    EXPECT_EQ(BoundsOf(client), (Rect{0, 0, 200, 100}));
    left->Show();
    EXPECT_EQ(BoundsOf(client), (Rect{60, 0, 140, 100}));
    EXPECT_EQ(BoundsOf(free), (Rect{33, 44, 55, 66}));

    // Leaving an alignment keeps the bounds the layout gave.
    client->SetAlign(alNone);
    // Released after the client on purpose: the other way round, the client would still be aligned
    // and would grow into the freed 60 pixels.
    left->SetAlign(alNone);
    EXPECT_EQ(BoundsOf(client), (Rect{60, 0, 140, 100}));
    EXPECT_EQ(BoundsOf(left), (Rect{0, 0, 60, 100}));
}

TEST_F(ControlsTest, EdgeWidthsAreNotSqueezedToFit)
{
    // Two halves rounded up in an odd width overlap by a pixel, as the page display expects.
    Panel* parent = PlainPanel(&root, nullptr, 1023, 50);
    Panel* left = Child(&root, parent, alLeft, 0, 0, 512, 0);
    Panel* right = Child(&root, parent, alRight, 0, 0, 512, 0);
    EXPECT_EQ(BoundsOf(left), (Rect{0, 0, 512, 50}));
    // After the left half only 511 pixels remain, yet the right one keeps its 512 and is placed
    // from the right edge: 1023 - 512 = 511, one pixel inside the left half.
    EXPECT_EQ(BoundsOf(right), (Rect{511, 0, 512, 50}));
    right->SetWidth(600);   // a child's size change lays the parent out again
    EXPECT_EQ(BoundsOf(right), (Rect{423, 0, 600, 50}));
}

TEST_F(ControlsTest, NestedControlsFollowTheirParentsSize)
{
    Panel* outer = PlainPanel(&root, nullptr, 300, 200);
    Panel* slot = Child(&root, outer, alClient, 0, 0, 0, 0);
    // The slot is a parent too, so its default bevel has to go or margin and page would be inset
    // by a pixel.
    slot->SetBevelOuter(bvNone);
    Panel* margin = Child(&root, slot, alBottom, 0, 0, 0, 15);
    auto* page = new Image(&root);
    page->SetAlign(alClient);
    page->SetParent(slot);
    EXPECT_EQ(BoundsOf(margin), (Rect{0, 185, 300, 15}));
    EXPECT_EQ(BoundsOf(page), (Rect{0, 0, 300, 185}));

    // Only the outermost panel is resized. The new size must pass through slot to its own
    // children, where the margin moves to 100 - 15 = 85 and the page takes the 85 pixels above it.
    outer->SetBounds(0, 0, 400, 100);
    EXPECT_EQ(BoundsOf(slot), (Rect{0, 0, 400, 100}));
    EXPECT_EQ(BoundsOf(margin), (Rect{0, 85, 400, 15}));
    EXPECT_EQ(BoundsOf(page), (Rect{0, 0, 400, 85}));
}

TEST_F(ControlsTest, PanelClientAreaIsInsideBorderFrameAndBevels)
{
    struct Case {
        TBorderStyle border;
        int borderWidth;
        TBevelCut outer, inner;
        int bevelWidth;
        // Pixels lost on each side: 1 for bsSingle, plus borderWidth, plus bevelWidth for each
        // bevel that is not bvNone. The fourth case gives 1 + 2 + 3 + 3 = 9; in the first,
        // bevelWidth is 1 but counts for nothing because both bevels are off.
        int inset;
    };
    const Case cases[] = {
        {TBorderStyle::bsNone, 0, bvNone, bvNone, 1, 0},
        {TBorderStyle::bsNone, 0, bvRaised, bvNone, 1, 1},   // the panel's default
        {TBorderStyle::bsSingle, 1, bvNone, bvNone, 1, 2},   // the page slots
        {TBorderStyle::bsSingle, 2, bvRaised, bvLowered, 3, 9},
        {TBorderStyle::bsNone, 4, bvNone, bvLowered, 2, 6},
    };
    for (const Case& c : cases) {
        auto* p = new Panel(&root);
        p->SetBounds(0, 0, 100, 60);
        p->SetBorderStyle(c.border);
        p->SetBorderWidth(c.borderWidth);
        p->SetBevelOuter(c.outer);
        p->SetBevelInner(c.inner);
        p->SetBevelWidth(c.bevelWidth);
        Panel* fill = Child(&root, p, alClient, 0, 0, 0, 0);
        // Both sides lose the inset, so with 9 the child is 100 - 18 = 82 by 60 - 18 = 42. The
        // child's own bevel does not matter here, as it narrows only its own client area.
        EXPECT_EQ(BoundsOf(fill), (Rect{c.inset, c.inset, 100 - 2 * c.inset, 60 - 2 * c.inset}))
            << "inset " << c.inset;
        EXPECT_EQ(p->ClientWidth(), 100 - 2 * c.inset);
    }
}

// --- Visibility, fonts, colours ----------------------------------------------------------------

TEST_F(ControlsTest, VisibleIsTheControlsOwnFlagShowingFollowsTheChain)
{
    auto* form = new Form(&root);
    Panel* panel = PlainPanel(&root, form, 50, 50);
    auto* image = new Image(&root);
    image->SetParent(panel);
    EXPECT_TRUE(image->Visible());
    EXPECT_FALSE(image->Showing());   // the form is not shown
    form->Show();
    EXPECT_TRUE(image->Showing());
    EXPECT_TRUE(image->Widget()->isVisible());
    // Hiding a control in the middle of the chain leaves the image's own flag alone but takes both
    // the image and its widget off the screen.
    panel->Hide();
    EXPECT_TRUE(image->Visible());
    EXPECT_FALSE(image->Showing());
    EXPECT_FALSE(image->Widget()->isVisible());
    form->Hide();
}

TEST_F(ControlsTest, LabelsTakeTheirParentsColourAndFontUntilGivenTheirOwn)
{
    Panel* panel = PlainPanel(&root, nullptr, 50, 50);
    panel->SetColor(clWhite);
    TFont big;
    big.Height = 24;
    panel->SetFont(big);
    auto* label = new Label(&root);
    label->SetParent(panel);
    EXPECT_EQ(label->Color(), clWhite);
    EXPECT_EQ(label->Font().Height, 24);
    label->SetColor(clTeal);
    TFont own;
    own.Name = "Times New Roman";
    label->SetFont(own);
    // Changed after the label got its own colour, to prove that a parent's later change no longer
    // reaches it.
    panel->SetColor(clBlack);
    EXPECT_EQ(label->Color(), clTeal);
    EXPECT_EQ(label->Font().Name, "Times New Roman");
}

// --- Edit boxes, buttons, labels ---------------------------------------------------------------

TEST_F(ControlsTest, EditSetTextRunsOnChangeOnlyForANewTextAndNests)
{
    auto* edit = new Edit(&root);
    std::vector<std::string> seen;
    // The handler reads the box, so the new text must be stored before OnChange runs. It records
    // before it resets, which keeps the outer "0" ahead of the nested "1"; the recursion ends
    // there because "1" is not reset again.
    edit->OnChange = [&](Component*) {
        seen.push_back(edit->Text());
        if (edit->Text() == "0")
            edit->SetText("1");   // the validation resets the box, which validates again
    };
    edit->SetText("5");
    edit->SetText("5");
    edit->SetText("0");
    // Three calls give three entries: the repeated "5" is silent, and "0" adds both itself and the
    // nested "1".
    EXPECT_EQ(seen, (std::vector<std::string>{"5", "0", "1"}));
    EXPECT_EQ(edit->Text(), "1");
    EXPECT_EQ(static_cast<QLineEdit*>(edit->Widget())->text(), QString("1"));
}

TEST_F(ControlsTest, EditChangeErrorsGoToTheCallerOrToTheErrorBoxForTyping)
{
    auto* edit = new Edit(&root);
    edit->OnChange = [&](Component*) { StrToInt(edit->Text()); };
    // Set by the program: the error ends the calling handler; the box keeps the text.
    EXPECT_THROW(edit->SetText("x"), EConvertError);
    // The text was stored before the handler threw, and the error is not undone by restoring the
    // old value.
    EXPECT_EQ(edit->Text(), "x");
    EXPECT_TRUE(services.errors.empty());

    // Typed by the user: reported, and the program goes on.
    QTest::keyClick(edit->Widget(), Qt::Key_Backspace);
    EXPECT_EQ(edit->Text(), "");
    // Backspace empties the box, and an empty string is no integer either, so the handler throws
    // once more, this time inside Qt's key handling. The following "7" converts, so the count
    // stays at one.
    ASSERT_EQ(services.errors.size(), 1u);
    EXPECT_EQ(services.errors[0], "'' is not a valid integer value");
    QTest::keyClicks(edit->Widget(), "7");
    EXPECT_EQ(edit->Text(), "7");
    EXPECT_EQ(services.errors.size(), 1u);
}

TEST_F(ControlsTest, DisabledButtonDoesNotClick)
{
    auto* button = new Button(&root);
    int clicks = 0;
    button->OnClick = [&](Component*) { ++clicks; };
    button->Click();
    button->SetEnabled(false);
    button->Click();
    // Only the first call counts; Click itself checks the enabled state, even when the program
    // calls it.
    EXPECT_EQ(clicks, 1);
}

TEST_F(ControlsTest, LabelReportsTheMouseAndItsClicksGoThroughTheWrapper)
{
    // Counts calls of the virtual mouse hooks, which shows that Qt's enter and leave events reach
    // overrides in a derived label.
    struct Hover : Label {
        using Label::Label;
        int enters = 0, leaves = 0;
        void MouseEnter() override { ++enters; }
        void MouseLeave() override { ++leaves; }
    };
    auto* form = new Form(&root);
    auto* label = new Hover(&root);
    label->SetBounds(10, 10, 80, 16);
    label->SetParent(form);
    // Throws on purpose: the error has to be caught on its way out of the click and land in
    // services.errors rather than unwind through Qt's event code.
    label->OnClick = [](Component*) { throw Exception("link failed"); };
    form->Show();

    // Local, scene and global position: the point (5, 5) in the label is (15, 15) in the form
    // because the label sits at (10, 10). sendEvent delivers at once, so the counters can be
    // checked without running the event loop.
    QEnterEvent enter(QPointF(5, 5), QPointF(15, 15), QPointF(15, 15));
    QCoreApplication::sendEvent(label->Widget(), &enter);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(label->Widget(), &leave);
    EXPECT_EQ(label->enters, 1);
    EXPECT_EQ(label->leaves, 1);

    QTest::mouseClick(label->Widget(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(services.errors, std::vector<std::string>{"link failed"});
    form->Hide();
}

TEST_F(ControlsTest, DesignFacesMapToInstalledFamiliesByPixelHeight)
{
    const struct {
        const char* face;
        const char* family;
    } faces[] = {
        {"Times New Roman", "Liberation Serif"},
        {"MS Sans Serif", "Liberation Sans"},
        {"굴림", "NanumGothic"},
        {"굴림체", "NanumGothicCoding"},
    };
    for (const auto& f : faces) {
        TFont font;
        font.Name = f.face;
        font.Height = 11;
        const QFont q = QtFont(font);
        EXPECT_EQ(q.pixelSize(), 11) << f.face;
        // QFont only repeats the family that was asked for, while QFontInfo tells which one Qt
        // really uses. The test therefore needs these fonts on the machine.
        EXPECT_EQ(QFontInfo(q).family().toStdString(), f.family) << f.face;   // installed, not a fallback
    }
}
