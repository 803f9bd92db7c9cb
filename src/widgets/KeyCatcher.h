#pragma once
// Takes the next key pressed in a window before any of its controls sees it, for a dialog that
// learns a key: Space does not click the focused button, Tab does not move the focus, Escape does
// not close anything. A modifier key alone is not a key: it waits for the key it modifies.
#include "widgets/Controls.h"

#include <functional>
#include <memory>

class KeyCatcher {
public:
    // key is the virtual-key code, 0 for a key the program has no code for.
    using Caught = std::function<void(uint16_t key, TShiftState shift)>;

    explicit KeyCatcher(Form& form);
    ~KeyCatcher();
    KeyCatcher(const KeyCatcher&) = delete;
    KeyCatcher& operator=(const KeyCatcher&) = delete;

    // The next key press in the form's window goes to then (through the handler wrapper), and
    // nowhere else; its auto-repeats and its release are swallowed too.
    void CatchNext(Caught then);
    void Stop();
    bool Catching() const;

private:
    class Filter;
    std::unique_ptr<Filter> filter_;
};
