/*
 * Filters the key events of the whole application and diverts those of one window while a key is
 * being learnt. CatchNext arms the filter with a callback; the next press that is not a modifier
 * disarms it and runs the callback. That key stays swallowed until its real release, while other
 * keys pass again.
 */
#include "widgets/KeyCatcher.h"

#include "widgets/QtKeys.h"
#include "widgets/QtWidgets.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

class KeyCatcher::Filter : public QObject {
public:
    explicit Filter(QWidget* window) : window_(window)
    {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->installEventFilter(this);
    }

    Caught then;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        // window_ turns null when the widget is destroyed, and events then pass untouched.
        if (!widget || !window_ || widget->window() != window_)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);

        // The caught key, still held or being let go.
        if (swallowing_ != 0 && key->key() == swallowing_) {
            if (type == QEvent::KeyRelease && !key->isAutoRepeat())
                swallowing_ = 0;
            event->accept();
            return true;
        }
        if (!then)
            return false;
        // No shortcut of the window fires while a key is being learnt.
        if (type == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        // With Ctrl+A, the press of Ctrl ends here; the press of A goes on with vk 65 and Ctrl
        // set.
        if (type == QEvent::KeyRelease || IsModifierKey(key->key()))
            return true;

        const TShiftState shift = ShiftStateFromQt(key->modifiers());
        const uint16_t vk = VirtualKeyFromQt(key->key());
        // Disarm and note the held key before the call: the callback may then arm the catcher
        // again through CatchNext.
        Caught caught = std::move(then);
        then = nullptr;
        swallowing_ = key->key();
        RunGuarded([caught, vk, shift] { caught(vk, shift); });
        return true;
    }

private:
    QPointer<QWidget> window_;
    int swallowing_ = 0;
};

KeyCatcher::KeyCatcher(Form& form) : filter_(std::make_unique<Filter>(form.Widget())) {}

KeyCatcher::~KeyCatcher() = default;

void KeyCatcher::CatchNext(Caught then) { filter_->then = std::move(then); }

void KeyCatcher::Stop() { filter_->then = nullptr; }

bool KeyCatcher::Catching() const { return static_cast<bool>(filter_->then); }
