#pragma once
// The application object: message loop, pending-message processing, the handler wrapper with the
// default error report, and our own input queue for injected key presses.
//
// Injected presses (PostKeyDown) wait in the queue until the running handler returns (the
// outermost Guard drains it) or until the running handler processes messages (ProcessMessages
// drains it, so a press can run nested inside a handler). A modal box or dialog that opens
// consumes the presses pending at that moment, as a message box takes the keyboard focus.
#include "desktop/Services.h"
#include "widgets/FormHost.h"

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <string>

class Form;
class QObject;

class TApplication : public FormHost {
public:
    TApplication();   // becomes the global Application and the forms' host; uses QtServices until SetServices
    ~TApplication() override;
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // The first form created with this call becomes the main form.
    void RegisterForm(Form* form) override;
    // A form going away; the main form's departure leaves the application without one.
    void UnregisterForm(Form* form) override;
    Form* MainForm() const override { return mainForm_; }

    Services& services() { return *services_; }
    void SetServices(Services* services);   // not owned; nullptr restores the Qt services

    // Runs the message loop until the main form closes.
    void Run();
    void Terminate() override;
    bool Terminated() const { return terminated_; }

    // The session asked the program to end (SIGTERM): open message boxes and dialogs are closed
    // as if dismissed, the main form closes (or, during start-up, the message loop will end as
    // soon as it starts), and from then on boxes are not shown but written to the error stream,
    // so the usual shut-down runs to its end without waiting for anyone.
    void RequestQuit();
    bool QuitRequested() const { return quitRequested_; }

    // Lets pending window messages run, then delivers the injected key presses waiting in
    // the queue (each through Guard).
    void ProcessMessages();

    // Runs whenever the message loop is about to wait for input with no handler running (the
    // window is idle); nullptr removes it. It must not throw.
    void SetOnIdle(std::function<void()> handler);

    // The handler wrapper: runs handler; an exception is shown by HandleException and the
    // program goes on. When the outermost wrapper returns, the input queue is drained.
    void Guard(const std::function<void()>& handler) override;
    void HandleException(const std::exception& e);
    int HandlerDepth() const { return depth_; }

    // Injected key presses (key-down only), delivered to the main form's key handler.
    void PostKeyDown(uint16_t key);
    size_t PendingKeys() const { return keys_.size(); }
    void ConsumePendingInput() { keys_.clear(); }

    // A modal message box through the services; consumes pending injected input first.
    int MessageBox(const std::string& text, const std::string& caption = "", unsigned flags = MB_OK);
    // MessageBeep.
    void Beep(unsigned type);

    // Help: the help file and the help command.
    std::string HelpFile;
    void HelpCommand(int command, int data);

    std::string Title = "Folivant";

private:
    void DrainKeys();
    void DeliverPendingKeys();
    Services* services_ = nullptr;
    Services* qtServices_ = nullptr;
    Form* mainForm_ = nullptr;
    bool terminated_ = false;
    bool quitRequested_ = false;
    bool running_ = false;   // inside Run's event loop
    int depth_ = 0;
    bool draining_ = false;
    std::deque<uint16_t> keys_;
    std::function<void()> onIdle_;
    std::unique_ptr<QObject> idleHook_;   // holds the event loop's connection to onIdle_
};

extern TApplication* Application;
