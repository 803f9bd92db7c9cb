#include "desktop/Application.h"

#include "widgets/Controls.h"
#include "widgets/QtWidgets.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QMetaObject>

TApplication* Application = nullptr;

namespace {

// Counts a running handler for as long as it runs, however it ends.
struct DepthScope {
    int& depth;
    explicit DepthScope(int& d) : depth(d) { ++depth; }
    ~DepthScope() { --depth; }
};

}   // namespace

TApplication::TApplication() : qtServices_(new QtServices)
{
    services_ = qtServices_;
    Application = this;
    SetFormHost(this);
}

TApplication::~TApplication()
{
    if (Application == this)
        Application = nullptr;
    if (CurrentFormHost() == this)
        SetFormHost(nullptr);
    delete qtServices_;
}

void TApplication::RegisterForm(Form* form)
{
    if (!mainForm_)
        mainForm_ = form;
}

void TApplication::UnregisterForm(Form* form)
{
    if (mainForm_ == form)
        mainForm_ = nullptr;
}

void TApplication::SetServices(Services* services) { services_ = services ? services : qtServices_; }

void TApplication::Run()
{
    if (terminated_)
        return;
    if (mainForm_ && !mainForm_->Visible())
        mainForm_->Show();
    if (terminated_ || !QCoreApplication::instance())
        return;
    // Hidden dialogs are not the last window: only the main form ends the program.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::setQuitOnLastWindowClosed(false);
    running_ = true;
    QCoreApplication::exec();
    running_ = false;
}

void TApplication::Terminate()
{
    terminated_ = true;
    // Only a running loop is told: asking Qt to quit with no loop running would make every
    // later modal loop (the message boxes of shut-down) return at once.
    if (running_ && QCoreApplication::instance())
        QCoreApplication::exit(0);
}

void TApplication::RequestQuit()
{
    quitRequested_ = true;
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // Innermost first; each dismissed box's own loop ends when control returns to it.
        for (int guard = 0; guard < 64; ++guard) {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                break;
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
            if (QApplication::activeModalWidget() == modal)
                break;
        }
    }
    if (mainForm_)
        mainForm_->Close();
    Terminate();
}

void TApplication::ProcessMessages()
{
    RefreshChangedImages();
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
    DeliverPendingKeys();
}

void TApplication::SetOnIdle(std::function<void()> handler)
{
    onIdle_ = std::move(handler);
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (!onIdle_ || !dispatcher || idleHook_)
        return;
    // The connection ends with the hook object, which goes with this application object.
    idleHook_ = std::make_unique<QObject>();
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, idleHook_.get(), [this] {
        // A modal box's own loop runs inside a handler: that is not idle.
        if (Application == this && depth_ == 0 && onIdle_)
            onIdle_();
    });
}

void TApplication::Guard(const std::function<void()>& handler)
{
    {
        DepthScope scope(depth_);
        try {
            handler();
        } catch (const std::exception& e) {
            HandleException(e);
        } catch (...) {
            HandleException(std::runtime_error("Unknown error"));
        }
    }
    // Injected presses wait until the outermost handler has returned, as queued input does.
    if (depth_ == 0 && !draining_)
        DrainKeys();
}

void TApplication::HandleException(const std::exception& e)
{
    // The error box is modal: it takes the pending input, as any message box does.
    ConsumePendingInput();
    services().reportError(e.what());
}

void TApplication::PostKeyDown(uint16_t key)
{
    keys_.push_back(key);
    // A press posted while no handler runs is delivered once the event loop comes round.
    if (depth_ == 0 && QCoreApplication::instance())
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this] {
                if (Application == this && depth_ == 0 && !draining_)
                    DrainKeys();
            },
            Qt::QueuedConnection);
}

void TApplication::DrainKeys()
{
    struct Flag {
        bool& f;
        explicit Flag(bool& flag) : f(flag) { f = true; }
        ~Flag() { f = false; }
    } flag(draining_);
    DeliverPendingKeys();
}

void TApplication::DeliverPendingKeys()
{
    while (!keys_.empty()) {
        const uint16_t key = keys_.front();
        keys_.pop_front();
        Guard([this, key] {
            TShiftState injected;
            injected.Injected = true;
            if (mainForm_)
                mainForm_->KeyDown(key, injected);
        });
    }
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, unsigned flags)
{
    ConsumePendingInput();
    return services().messageBox(text, caption, flags);
}

void TApplication::Beep(unsigned type) { services().beep(type); }

void TApplication::HelpCommand(int command, int data) { services().showHelp(HelpFile, command, data); }
