#pragma once
// What forms and controls ask of the program's application object: to know its forms, to run
// every event handler through its handler wrapper, and to end the run when the main form closes.
// The application object registers itself as the host for as long as it lives.
#include <functional>

class Form;

class FormHost {
public:
    virtual ~FormHost() = default;
    // The first form registered becomes the main form.
    virtual void RegisterForm(Form* form) = 0;
    virtual void UnregisterForm(Form* form) = 0;
    virtual Form* MainForm() const = 0;
    virtual void Terminate() = 0;
    // Runs handler; an exception it raises is reported and the program goes on.
    virtual void Guard(const std::function<void()>& handler) = 0;
};

// The host while an application object exists; nullptr before and after (forms then belong to
// nobody and handlers run unguarded).
FormHost* CurrentFormHost();
void SetFormHost(FormHost* host);
