// Music, help, maker information and About in the real window, through the recording services.
#include "window/WindowFixture.h"

#include "window/LinkLabel.h"
#include "window/MakerDialog.h"

#include <QtTest/QTest>

#include <filesystem>

// Drives the real window by shortcut keys and by menu commands, and reads from the recording
// services what it asked of the desktop: documents to open, file dialogs, help, About, and the
// wait for the keyboard. The answer for a dialog is queued before the command that opens it.
TEST_F(WindowTest, MusicOpensTheRecordingMinimisedAndTakesTheKeyboardBack)
{
    const std::string page1 = MakeScore("Waltz", 2);
    std::filesystem::create_directories(ScoresDir() + "MID");
    WriteText(ScoresDir() + "MID/WALTZ.mid", "MThd");
    Start();
    Open(page1);
    QTest::keyClick(window.get(), Qt::Key_P, Qt::ControlModifier);
    ASSERT_EQ(services.documents.size(), 1u);
    // Compared as text, so the ".." stays unresolved: from the score's folder one level up into
    // MID. The score Waltz looks for WALTZ, in capitals.
    EXPECT_EQ(services.documents[0].path, ScoresDir() + "score/../MID/WALTZ.mid");
    EXPECT_EQ(services.documents[0].show, DocumentShow::Minimised);
    EXPECT_EQ(services.focusReclaims, std::vector<int>{5000});

    // No recording: the recordings' dialog, whose choice is opened.
    std::filesystem::remove(ScoresDir() + "MID/WALTZ.mid");
    // Open() above has already recorded a file request, so the count of one below needs a fresh
    // start.
    services.Clear();
    WriteText(ScoresDir() + "elsewhere.mp3", "ID3");
    services.fileAnswers.push_back(ScoresDir() + "elsewhere.mp3");
    Choose(Command::Music);
    ASSERT_EQ(services.fileRequests.size(), 1u);
    EXPECT_NE(services.fileRequests[0].filter.find("*.mid"), std::string::npos);
    ASSERT_EQ(services.documents.size(), 1u);
    EXPECT_EQ(services.documents[0].path, ScoresDir() + "elsewhere.mp3");
}

TEST_F(WindowTest, HelpAboutAndMakerInformation)
{
    Start();
    QTest::keyClick(window.get(), Qt::Key_F1);
    EXPECT_EQ(services.helps, std::vector<std::string>{Home() + "FoliHelp.hlp"});
    QTest::keyClick(window.get(), Qt::Key_F3);
    ASSERT_EQ(services.abouts.size(), 1u);
    EXPECT_EQ(services.abouts[0].title, "Folivant Sheet Music Viewer Ver 1.000.001");
    EXPECT_EQ(services.abouts[0].text, "Copyright (C) 2026 TALVOR. MIT License.");

    // The one maker dialog, shown again by each command; its link opens the home page.
    QTest::keyClick(window.get(), Qt::Key_F2);
    MakerDialog* maker = window->makerDialog();
    ASSERT_NE(maker, nullptr);
    EXPECT_TRUE(maker->isVisible());
    // Closing may only hide the dialog: the same pointer is compared and used again below.
    maker->close();
    Choose(Command::MakerInfo);
    EXPECT_EQ(window->makerDialog(), maker);
    EXPECT_TRUE(maker->isVisible());
    QTest::mouseClick(maker->homePageLink(), Qt::LeftButton);
    // The link goes through the same service as the recordings, but is shown Normal.
    ASSERT_EQ(services.documents.size(), 1u);
    EXPECT_EQ(services.documents[0].path, "https://www.talvor.example/");
    EXPECT_EQ(services.documents[0].show, DocumentShow::Normal);
}
