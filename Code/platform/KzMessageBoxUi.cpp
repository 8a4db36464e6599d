/*
 * Shows real boxes with QMessageBox and sounds the bell, always in the GUI thread. Present shows a
 * box at once in that thread. From a worker it hands the request to a BoxServer endpoint made in
 * the GUI thread. A notice is posted as a heap copy that the server shows without blocking and
 * frees. A question is sent with a request on the worker's stack, and the worker gets back the
 * button id. Style bits become a Qt icon and buttons, and the clicked button maps back to IDOK,
 * IDYES and the rest.
 */
#include "platform/KzMessageBoxUi.h"
#include "platform/KzMessageBox.h"
#include "platform/KzWindow.h"
#include "platform/KzWindowMessages.h"
#include "platform/KzServices.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <memory>
#include <vector>

namespace {

// The bell is sounded by whichever presenter is in place when it reaches the GUI thread.
void soundBell()
{
    // The presenter is looked up when the bell arrives, so a MessageBoxUi subclass overriding
    // SoundBell hears a bell posted earlier; any other presenter, or none, falls back to
    // QApplication::beep.
    if (auto* ui = dynamic_cast<kz::MessageBoxUi*>(kz::Service<kz::BoxPresenter>()))
        ui->SoundBell();
    else
        QApplication::beep();
}

bool isGuiThread()
{
    auto* app = QCoreApplication::instance();
    return app && app->thread() == QThread::currentThread();
}

int execBox(const QString& text, const QString& caption, unsigned style, bool modeless)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Bits 4 to 7 pick the icon. MB_ICONHAND and MB_ICONERROR share 0x10, so both show Critical,
    // and unknown values show no icon.
    switch (style & 0xF0) {
    case MB_ICONERROR: icon = QMessageBox::Critical; break;
    case MB_ICONQUESTION: icon = QMessageBox::Question; break;
    case MB_ICONEXCLAMATION: icon = QMessageBox::Warning; break;
    case MB_ICONINFORMATION: icon = QMessageBox::Information; break;
    default: break;
    }
    auto* box = new QMessageBox(icon, caption, text, QMessageBox::NoButton, QApplication::activeWindow());
    struct B { QMessageBox::StandardButton b; int id; };
    std::vector<B> buttons;
    switch (style & 0xF) {
    case MB_OKCANCEL: buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case MB_YESNOCANCEL: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case MB_YESNO: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
    case MB_RETRYCANCEL: buttons = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}; break;
    default: buttons = {{QMessageBox::Ok, IDOK}}; break;
    }
    for (const auto& b : buttons)
        box->addButton(b.b);
    // The second button becomes the default only if there is one, so MB_OK | MB_DEFBUTTON2 keeps
    // Ok.
    if ((style & MB_DEFBUTTON2) && buttons.size() > 1)
        box->setDefaultButton(buttons[1].b);
    if (modeless) {
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setModal(false);
        box->show();
        // A modeless notice answers IDOK at once and is deleted when closed, through
        // WA_DeleteOnClose.
        return IDOK;
    }
    // The parent may close while the box is open (a notice that deletes itself) and take the
    // box with it: then nothing was chosen, and the box is gone.
    QPointer<QMessageBox> alive(box);
    box->exec();
    // A box closed without a standard button counts as IDCANCEL when it offered a choice, even
    // MB_YESNO with no Cancel, and as IDOK for a single button.
    const int unanswered = buttons.size() > 1 ? IDCANCEL : IDOK;
    if (!alive)
        return unanswered;
    // The clicked button is read before the box is deleted.
    auto clicked = box->standardButton(box->clickedButton());
    delete box;
    for (const auto& b : buttons)
        if (b.b == clicked)
            return b.id;
    return unanswered;
}

// Lives in the GUI thread and shows the boxes that workers ask for.
class BoxServer : public KzWindow {
public:
    struct Request {
        QString text, caption;
        unsigned style;
    };
    static constexpr UINT kShowNotice = WM_BOX_SHOW_NOTICE;
    static constexpr UINT kAsk = WM_BOX_ASK;
    static constexpr UINT kBeep = WM_BOX_BEEP;

    LRESULT WindowProc(UINT message, WPARAM, LPARAM lParam) override
    {
        // lParam is a Request only for the notice and ask messages; the bell posts 0.
        auto* req = reinterpret_cast<Request*>(lParam);
        if (message == kShowNotice) {
            // The poster allocated the notice's request; it is freed here once the modeless box
            // has been shown.
            std::unique_ptr<Request> owned(req);
            execBox(owned->text, owned->caption, owned->style, true);
            return 1;
        }
        if (message == kAsk)
            return execBox(req->text, req->caption, req->style, false);
        if (message == kBeep) {
            soundBell();
            return 1;
        }
        return 0;
    }
};

BoxServer* g_server = nullptr;

void createServer()
{
    g_server = new BoxServer;
    // The endpoint is made in the calling thread, which is why it is made when the application
    // exists or through qAddPreRoutine.
    g_server->CreateEndpoint(QStringLiteral("Message Box Server"));
}

} // namespace

namespace kz {

int MessageBoxUi::Present(const QString& text, const QString& caption, unsigned style)
{
    if (isGuiThread())
        return execBox(text, caption, style, false);
    // A worker's box before the server exists is not shown and answers IDOK.
    if (!g_server)
        return IDOK;
    if ((style & 0xF) == MB_OK) {
        auto* req = new BoxServer::Request{text, caption, style};
        // If posting fails, nothing else owns the request, so it is freed here; the worker gets
        // IDOK without waiting either way.
        if (!g_server->PostMessage(BoxServer::kShowNotice, 0, reinterpret_cast<LPARAM>(req)))
            delete req;
        return IDOK;
    }
    BoxServer::Request req{text, caption, style};
    // The send's result is the id of the button that was clicked.
    return static_cast<int>(kz::SendMessage(g_server->GetSafeHwnd(), BoxServer::kAsk, 0, reinterpret_cast<LPARAM>(&req)));
}

// QApplication::beep is the GUI thread's: a worker's bell is posted there, never waited for.
void MessageBoxUi::Ring()
{
    // A worker's bell with no server is silent.
    if (isGuiThread())
        SoundBell();
    else if (g_server)
        g_server->PostMessage(BoxServer::kBeep, 0, 0);
}

void MessageBoxUi::SoundBell()
{
    QApplication::beep();
}

void InstallMessageBoxUi()
{
    // The box server belongs to the GUI thread: made now when the application exists, else
    // when it comes.
    if (!g_server) {
        if (QCoreApplication::instance())
            createServer();
        else
            qAddPreRoutine(createServer);
    }
    // Function-local statics make the presenter and its installation happen only on the first
    // call.
    static MessageBoxUi ui;
    static Installed<BoxPresenter> installed(&ui);
}

int ExecDialog(QDialog* dialog, const QString& name)
{
    // A recorded dialog is never run: its name becomes the text, its title the caption, and the
    // answer is scripted or 0.
    if (IsRecordingMessageBoxes())
        return RecordMessageBox(name, dialog ? dialog->windowTitle() : QString(), 0, true);
    return dialog ? dialog->exec() : 0;
}

} // namespace kz
