#pragma once
// The image resizing tool: resizes every page of the open score to the page display's size and
// saves the results over the work copies.
#include "image/Bitmap.h"
#include "viewer/ViewerState.h"
#include "widgets/Controls.h"

#include <functional>

#include <memory>
#include <string>

class TForm4 : public Form {
public:
    // Runs FormCreate. The tool resizes the pages of viewer's open score; onClosed runs each time
    // the tool closes, told whether the run was cancelled (the work copies are then restored).
    TForm4(ViewerState& viewer, std::function<void(bool cancelled)> onClosed);
    Panel* Panel3 = nullptr;   // button bar
    Button* RSImgSel = nullptr;     // "시작"
    Button* NextButton = nullptr;   // "다음"
    Button* ImgRSExit = nullptr;    // "취소"
    Panel* Panel1 = nullptr;   // source view
    Panel* Panel4 = nullptr;
    Panel* Panel5 = nullptr;
    Panel* Panel6 = nullptr;
    Panel* Panel7 = nullptr;
    Image* Image1 = nullptr;
    Panel* Panel2 = nullptr;   // result view
    Panel* Panel8 = nullptr;
    Panel* Panel9 = nullptr;
    Panel* Panel10 = nullptr;
    Panel* Panel11 = nullptr;

    // Tool state.
    Image* ResizedImage = nullptr;
    int ResizedShown = 0;
    std::string ResizePageFile;
    std::string ResizeScratch;
    std::string ResizeBase;
    int ResizeCount = 0;
    std::unique_ptr<Bitmap> ResizeRotateBmp;
    int ResizeCancelled = 0;
    int ResizeRunning = 0;

    void FormCreate(Component* Sender);
    void RSImgSelClick(Component* Sender);
    void NextButtonClick(Component* Sender);
    void ImgRSExitClick(Component* Sender);
    void FormClose(Component* Sender, TCloseAction& Action);
    void ImgFiltering();
    // Turns Image1's bitmap for the main window's display mode ("4": once, "5": three times).
    void TurnForDisplayMode();

private:
    ViewerState& viewer_;
    std::function<void(bool cancelled)> onClosed_;
};

extern TForm4* Form4;
