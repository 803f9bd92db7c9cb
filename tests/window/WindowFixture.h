#pragma once
// Drives the real main window headless as a player does: a fresh install folder per test, the
// recording services, the viewer and its window made as main makes them, fixture scores made in
// code, keys pressed through Qt's key events and menu items chosen through their actions.
#include "support/RecordingServices.h"
#include "support/TestFiles.h"
#include "viewer/Viewer.h"
#include "window/MainWindow.h"
#include "window/PopupMenu.h"
#include "window/ScoreImports.h"

#include <QAction>

#include <QImage>

#include <gtest/gtest.h>
#include <memory>
#include <string>

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;      // FOLIVANT_HOME := a temp folder
    void TearDown() override;   // closes the window (the shut-down runs) and ends the viewer

    // Makes the viewer and the window; with a file, opens it as the command line does. The window
    // is shown at the given client size (not maximised) unless shown is false.
    void Start(const std::string& commandLineFile = "", bool shown = true, int width = 900, int height = 700);
    // Closes the window as its close button does, and ends the viewer (the settings are written).
    void Close();

    // Writes pages 1..pages of a score as 24-bit BMPs NAME.BMP, NAME1.BMP, ... into
    // scores/<folder>/ and returns the path of page 1. Page n is filled with PageColour(n) but
    // for a black pixel at (0, 0), so turns show.
    std::string MakeScore(const std::string& name, int pages, int width = 40, int height = 30,
                          const std::string& folder = "score");
    static RGBQuad PageColour(int page);
    // The page whose colour the image's centre pixel has (0: none).
    static int PageIn(const QImage& image);

    // The open command with the dialog answered by path.
    void Open(const std::string& page1);
    // A menu command chosen through its action, as the menu or its shortcut chooses it.
    void Choose(Command command);
    // A key pressed in the main window, as the keyboard delivers it.
    void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    // What the window shows of a slot: its page view as painted (screen pixels), its header.
    QImage Painted(Slot slot) const;
    // The header without the score's page count ("Page #3" of "Page #3 / 5"); FullHeader with it.
    std::string Header(Slot slot) const;
    std::string FullHeader(Slot slot) const;

    void WriteSettings(const std::string& contents) const;
    std::string ReadSettings() const;
    std::string Home() const { return home_.Str() + "/"; }
    std::string ScoresDir() const { return scores_.Str() + "/"; }

    RecordingServices services;
    // Limits of the PDF pages drawn for the overlays (the program's own unless a test says so).
    PdfRenderLimits renderLimits;
    std::unique_ptr<ScoreImports> importer;
    std::unique_ptr<Viewer> viewer;
    std::unique_ptr<MainWindow> window;

private:
    TempDir home_;
    TempDir scores_;
};
