// The handler wrapper and the input queue of injected key presses.
#include "desktop/Application.h"
#include "widgets/Controls.h"
#include "desktop/Dialogs.h"
#include "image/Exception.h"
#include "support/RecordingServices.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

class ApplicationTest : public ::testing::Test {
public:
    struct Key {
        uint16_t key;
        int depth;   // handlers running when it arrived, itself included
        bool operator==(const Key& o) const { return key == o.key && depth == o.depth; }
    };

protected:
    ApplicationTest()
    {
        app.SetServices(&services);
        main = new Form(&root);
        main->OnKeyDown = [this](Component*, uint16_t& key, TShiftState) {
            keys.push_back({key, app.HandlerDepth()});
            if (onKey)
                onKey(key);
        };
    }

    RecordingServices services;
    TApplication app;
    Component root{nullptr};
    Form* main = nullptr;
    std::vector<Key> keys;
    std::function<void(uint16_t)> onKey;
};

std::ostream& operator<<(std::ostream& os, const ApplicationTest::Key& k)
{
    return os << "{" << k.key << " at depth " << k.depth << "}";
}

}   // namespace

TEST_F(ApplicationTest, FirstFormIsTheMainForm)
{
    new Form(&root);   // a second form, owned by root
    EXPECT_EQ(app.MainForm(), main);
    delete main;
    EXPECT_EQ(app.MainForm(), nullptr);   // the second form does not take over
    main = nullptr;
}

TEST_F(ApplicationTest, GuardReportsTheMessageAndTheProgramGoesOn)
{
    int after = 0;
    app.Guard([] { throw EFOpenError(CannotOpenFileMessage("/scores/A.BMP")); });
    app.Guard([] { throw std::runtime_error("plain failure"); });
    app.Guard([&] {
        app.Guard([] { throw Exception("inner"); });   // ends only the inner handler
        ++after;
    });
    EXPECT_EQ(services.errors,
              (std::vector<std::string>{"Cannot open file /scores/A.BMP", "plain failure", "inner"}));
    EXPECT_EQ(after, 1);
    EXPECT_EQ(app.HandlerDepth(), 0);
}

TEST_F(ApplicationTest, InjectedPressesWaitForTheOutermostHandler)
{
    app.Guard([&] {
        app.Guard([&] {
            app.PostKeyDown(VK_PRIOR);
            app.PostKeyDown(VK_NEXT);
        });
        EXPECT_TRUE(keys.empty());   // the inner handler's return is not the end
        EXPECT_EQ(app.PendingKeys(), 2u);
    });
    // Delivered in order, each as a handler of its own.
    EXPECT_EQ(keys, (std::vector<Key>{{VK_PRIOR, 1}, {VK_NEXT, 1}}));
    EXPECT_EQ(app.PendingKeys(), 0u);
}

TEST_F(ApplicationTest, ProcessMessagesDeliversPressesInsideTheRunningHandler)
{
    // A jump injects two presses; the first one's page turn processes messages while building
    // its overlay, so the second runs nested inside it.
    std::vector<std::string> trace;
    onKey = [&](uint16_t key) {
        trace.push_back("begin " + std::to_string(key));
        if (key == VK_PRIOR && trace.size() == 1)
            app.ProcessMessages();
        trace.push_back("end " + std::to_string(key));
    };
    app.Guard([&] {
        app.PostKeyDown(VK_PRIOR);
        app.PostKeyDown(VK_HOME);
    });
    EXPECT_EQ(trace, (std::vector<std::string>{"begin 33", "begin 36", "end 36", "end 33"}));
    EXPECT_EQ(keys, (std::vector<Key>{{VK_PRIOR, 1}, {VK_HOME, 2}}));
}

TEST_F(ApplicationTest, PressPostedOutsideAnyHandlerWaitsForProcessMessages)
{
    app.PostKeyDown(VK_NEXT);
    EXPECT_TRUE(keys.empty());
    app.ProcessMessages();
    EXPECT_EQ(keys, (std::vector<Key>{{VK_NEXT, 1}}));
}

TEST_F(ApplicationTest, ModalBoxesConsumeThePendingPresses)
{
    // A failed jump: one press injected, then the message box opens and takes it.
    app.Guard([&] {
        app.PostKeyDown(VK_PRIOR);
        EXPECT_EQ(app.MessageBox("not found"), IDOK);
        app.PostKeyDown(VK_NEXT);   // after the box: still delivered
    });
    EXPECT_EQ(keys, (std::vector<Key>{{VK_NEXT, 1}}));
    ASSERT_EQ(services.messages.size(), 1u);
    EXPECT_EQ(services.messages[0].text, "not found");

    // The error box does the same: the second press of a pair dies with the failed first one.
    keys.clear();
    onKey = [](uint16_t key) {
        if (key == VK_PRIOR)
            throw Exception("Bitmap image is not valid");
    };
    app.Guard([&] {
        app.PostKeyDown(VK_PRIOR);
        app.PostKeyDown(VK_PRIOR);
    });
    EXPECT_EQ(keys, (std::vector<Key>{{VK_PRIOR, 1}}));
    EXPECT_EQ(services.errors, std::vector<std::string>{"Bitmap image is not valid"});

    // And so does the open dialog.
    keys.clear();
    services.fileAnswers.push_back(std::string("/music/SONG.mp3"));
    auto* dialog = new OpenDialog(&root);
    dialog->Filter = "MP3|*.mp3";
    app.Guard([&] {
        app.PostKeyDown(VK_HOME);
        EXPECT_TRUE(dialog->Execute());
    });
    EXPECT_TRUE(keys.empty());
    EXPECT_EQ(dialog->FileName, "/music/SONG.mp3");
    ASSERT_EQ(services.fileDialogs.size(), 1u);
    EXPECT_EQ(services.fileDialogs[0].filter, "MP3|*.mp3");
    EXPECT_FALSE(dialog->Execute());   // no answer left: cancelled
}

TEST_F(ApplicationTest, ServicesGoThroughTheApplication)
{
    app.HelpFile = "/install/FoliHelp.hlp";
    app.HelpCommand(HELP_CONTENTS, 0);
    app.Beep(MB_OK);
    ASSERT_EQ(services.helps.size(), 1u);
    EXPECT_EQ(services.helps[0].file, "/install/FoliHelp.hlp");
    EXPECT_EQ(services.helps[0].command, HELP_CONTENTS);
    EXPECT_EQ(services.beeps, std::vector<unsigned>{MB_OK});
}

TEST_F(ApplicationTest, ClosingTheMainFormEndsTheRunOtherFormsHide)
{
    auto* dialog = new Form(&root);
    dialog->Show();
    dialog->Close();
    EXPECT_FALSE(dialog->Visible());
    EXPECT_FALSE(app.Terminated());

    TCloseAction asked = TCloseAction::caFree;
    main->OnClose = [&](Component*, TCloseAction& action) {
        asked = action;
        action = TCloseAction::caNone;   // refused
    };
    main->Close();
    EXPECT_EQ(asked, TCloseAction::caHide);
    EXPECT_FALSE(app.Terminated());
    main->OnClose = nullptr;
    main->Close();
    EXPECT_TRUE(app.Terminated());
    app.Run();   // returns at once: the run has already ended
}

TEST(ApplicationLifetime, FormOutlivingTheApplicationDestroysCleanly)
{
    auto app = std::make_unique<TApplication>();
    auto* form = new Form();
    EXPECT_EQ(app->MainForm(), form);
    app.reset();
    EXPECT_EQ(Application, nullptr);
    delete form;
}

TEST_F(ApplicationTest, RunShowsTheMainFormDeliversWaitingPressesAndEndsWhenItCloses)
{
    // A press waiting before the loop starts is delivered by it; its handler closes the window.
    bool watchdogFired = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        watchdogFired = true;
        QCoreApplication::exit(1);
    });
    watchdog.start(5000);
    onKey = [&](uint16_t key) {
        EXPECT_TRUE(main->Showing());
        if (key == VK_END)
            main->Close();
    };
    app.PostKeyDown(VK_END);
    app.Run();
    EXPECT_FALSE(watchdogFired);
    EXPECT_EQ(keys, (std::vector<Key>{{VK_END, 1}}));
    EXPECT_TRUE(app.Terminated());
    main->Hide();
}
