#pragma once
// Drives the viewer headless as a user does: a fresh install folder and application per test,
// the recording services, the four windows created in program order, fixture scores made in code.
#include "dialogs/Coda.h"
#include "dialogs/Resizing.h"
#include "dialogs/Talvor.h"
#include "desktop/Application.h"
#include "desktop/Services.h"
#include "support/TestFiles.h"
#include "mainwindow/MainUnit.h"
#include "support/RecordingServices.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

class ViewerTest : public ::testing::Test {
protected:
    void SetUp() override;      // FOLIVANT_HOME := a temp folder (with Work/), new TApplication, services
    void TearDown() override;   // destroys the windows (runs FormDestroy) and the application

    // Creates Form1 (with the first command-line argument), Form2, Form3, Form4 in that order.
    void CreateForms(const std::string& firstArgument = "");
    void DestroyForms();   // Form4, Form3, Form2, then Form1 (FormDestroy runs)

    // Writes pages 1..pages of a score as 24-bit BMPs NAME.BMP, NAME1.BMP, ... into
    // scores/<folder>/ and returns the path of page 1. Page n is width x height, filled with
    // PageColour(n) except for a 1-pixel black mark at (0, 0) so turns are visible.
    std::string MakeScore(const std::string& name, int pages, int width = 40, int height = 30,
                          const std::string& folder = "score");
    static RGBQuad PageColour(int page);
    // Writes one page bitmap (PageColour(page), black mark at (0, 0)) to path.
    static void WritePage(const std::string& path, int page, int width = 40, int height = 30);
    // The page number whose colour fills the bitmap's centre pixel (0 when none matches).
    static int PageShown(const Bitmap& bitmap);

    // The menu item of a display-mode code "0".."5" (anything else: the clockwise item).
    static MenuItem* ModeItem(const std::string& mode);
    // The open command with the dialog answered by path (or cancelled when empty).
    void OpenScore(const std::string& page1Path);
    // Creates the windows, opens a score SONATA of the pages in scores/score/ and switches to the
    // display mode (a mode chosen before the first opening would not reach DisplayMode).
    void OpenIn(const std::string& mode, int pages, int width = 40, int height = 30);
    // A key press of the main window, as the keyboard delivers it (injected presses drain after).
    void Press(uint16_t key, TShiftState shift = {});
    // A menu click by the user (through the handler wrapper).
    void Click(MenuItem* item);
    // A button or box pressed by the user (through the handler wrapper).
    static void Push(Control* control);
    // Writes the settings file before CreateForms.
    void WriteSettings(const std::string& contents);
    std::string ReadSettings() const;

    std::string Home() const { return home_.Str() + "/"; }
    // The shared work folder, and the open window's own folder inside it (the shared one while
    // no window exists).
    std::string WorkRoot() const { return Home() + "Work/"; }
    std::string WorkDir() const { return Form1 && !Form1->WorkDir.empty() ? Form1->WorkDir : WorkRoot(); }
    std::string ScoresDir() const { return scores_.Str() + "/"; }

    RecordingServices services;

private:
    TempDir home_;
    TempDir scores_;
    std::unique_ptr<TApplication> app_;
};
