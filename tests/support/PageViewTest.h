#pragma once
// What the player sees of the two slots, for the page-key, mode, jump and rotation tests.
#include "support/ViewerFixture.h"

#include "core/Files.h"

#include <filesystem>
#include <string>

class PageViewTest : public ViewerTest {
public:
    // Reachable from the tests' helper functions too.
    using ViewerTest::PageColour;
    using ViewerTest::PageShown;
    static bool IsBlack(const Bitmap& bitmap, int x, int y)
    {
        const RGBQuad c = bitmap.PixelColor(x, y);
        return c.Red == 0 && c.Green == 0 && c.Blue == 0;
    }

protected:
    // The page number each slot's image shows (0 for none).
    static int LeftPage() { return PageShown(Form1->Image1->Picture()->Bitmap()); }
    static int RightPage() { return PageShown(Form1->Image2->Picture()->Bitmap()); }
    static const std::string& LeftLabel() { return Form1->Panel3->Caption(); }
    static const std::string& RightLabel() { return Form1->Panel7->Caption(); }

    void WarningOn()
    {
        if (!Form1->mnuWarn->Checked())
            Click(Form1->mnuWarn);
        ASSERT_TRUE(Form1->mnuWarn->Checked());
    }

    // A normal window of the given client size (the mode commands read the client width).
    static void SetClientSize(int width, int height = 700)
    {
        Form1->SetWindowState(TWindowState::wsNormal);
        Form1->SetClientSize(width, height);
        ASSERT_EQ(Form1->ClientWidth(), width);
        ASSERT_EQ(Form1->ClientHeight(), height);
    }

    // The work copy of a page file of the open score, e.g. WorkCopy("WALK3.BMP").
    std::string WorkCopy(const std::string& name) const { return ResolvePath(WorkDir() + name); }
    void RemoveWorkCopy(const std::string& name) const
    {
        ASSERT_TRUE(std::filesystem::remove(WorkCopy(name))) << name;
    }
    void CorruptWorkCopy(const std::string& name) const
    {
        ASSERT_TRUE(FileExists(WorkCopy(name))) << name;
        WriteFileBytes(WorkCopy(name), {'n', 'o', 't', ' ', 'a', ' ', 'b', 'm', 'p'});
    }
};
