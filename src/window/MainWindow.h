#pragma once
// The main window: the two display slots, the pop-up menu, and the keys. It shows what the viewer
// says and hands every event to it; it keeps no state of the viewer's own. What a call of the
// viewer changed comes back as an Update, which carryOut() puts on screen and whose effects (beeps,
// boxes, dialogs, documents) it carries out in order.
#include "viewer/Viewer.h"
#include "window/Messages.h"
#include "window/Services.h"

#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <string>

class QLabel;
class QTimer;
class MakerDialog;
class QInputDialog;
class PedalDialog;
class PopupMenu;
class ResizingTool;
class ScoreImports;
class SegnoCodaDialog;
class SlotFrame;

class MainWindow : public QWidget {
public:
    // importer, when given, is the one the viewer imports through (scores are imported ahead with
    // it); installDir is the folder that holds the help file.
    MainWindow(Viewer& viewer, Services& services, std::string installDir, ScoreImports* importer = nullptr);
    ~MainWindow() override;

    // Shows the window as the viewer starts it: maximised, with or without the caption bar.
    void start();
    // Puts what a call changed on screen and carries out its effects.
    void carryOut(const Update& update);
    // Opens the score named on the command line (imported ahead when it is imported).
    void openFromCommandLine(const std::string& file);

    SlotFrame* slot(Slot which) const { return slots_[static_cast<size_t>(which)]; }
    PopupMenu& menu() const { return *menu_; }
    SegnoCodaDialog* segnoCodaDialog() const { return segnoCoda_; }
    PedalDialog* pedalDialog() const { return pedal_; }
    ResizingTool* resizingTool() const { return resizing_; }
    MakerDialog* makerDialog() const { return maker_; }
    QInputDialog* goToPageDialog() const { return goToPage_; }
    // Whether the shut-down has run (the window is closing).
    bool shutDown() const { return shutDown_; }
    // What the window says while no score is open: how to open one.
    QLabel* openingHint() const { return hint_; }
    // How far the pages of the score on show still being made have come; hidden when none are.
    QLabel* pagesComing() const { return pagesComing_; }
    // Opens a score as the open command does with the file chosen (a file dropped on the window).
    void openDropped(const std::string& file);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void layOut();
    void showMenuState();
    void showCaptionBar(bool shown);
    void setFullScreen(bool on);
    void showHint();
    // Shows how far the pages still being made have come; once they have ended, the viewer hears
    // of a page that could not be made.
    void showPagesComing();
    // afterBox runs once a box the effect shows has been answered.
    void carryOut(const Effect& effect, std::function<void()> afterBox);
    void windowCommand(Command command);
    void askForPage();
    void remember(FileRequest& request, const std::optional<FileChoice>& choice);
    void scoreChosen(const std::optional<std::string>& file);
    void importAhead(const std::string& file, std::function<void()> then);
    // A score is being imported: the window takes no command and does not call the viewer.
    bool importing() const;
    // What was held back while the viewer waited for an import (a resize, a close request).
    void afterImport();
    void finishShutDown();

    Viewer& viewer_;
    Services& services_;
    std::string installDir_;
    ScoreImports* importer_;
    std::array<SlotFrame*, 2> slots_{};
    std::unique_ptr<PopupMenu> menu_;
    SegnoCodaDialog* segnoCoda_ = nullptr;
    PedalDialog* pedal_ = nullptr;
    ResizingTool* resizing_ = nullptr;
    MakerDialog* maker_ = nullptr;
    QInputDialog* goToPage_ = nullptr;
    QLabel* hint_ = nullptr;
    QLabel* pagesComing_ = nullptr;
    QTimer* pagesTimer_ = nullptr;
    FileRequest scoreRequest_{kScoreFilter, 1, {}, kScoreDialogTitle};
    FileRequest recordingRequest_{kRecordingFilter, 1, {}, kRecordingDialogTitle};
    bool busy_ = false;              // a score is being imported ahead: no command runs meanwhile
    bool resizePending_ = false;     // the window was resized while the viewer waited for an import
    bool closePending_ = false;      // the window closes once the import running now has ended
    bool maximisedWanted_ = false;   // the window should cover the screen
    bool captionShown_ = true;
    int captionGrowth_ = -1;   // what hiding the caption bar added to the page area; -1: nothing
    bool shutDown_ = false;
    int boxesBeforeQuit_ = 0;
};
