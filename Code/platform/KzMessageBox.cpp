#include "KzMessageBox.h"
#include "KzWindow.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QThread>

#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>

namespace {

std::mutex g_boxMutex;
int g_recorders = 0;
std::deque<int> g_script;
std::vector<kz::RecordedBox> g_boxes;

bool envRecording()
{
    const char* v = std::getenv("KZ_SCRIPTED_DIALOGS");
    return v && v[0] == '1';
}

int defaultAnswer(unsigned style)
{
    switch (style & 0xF) {
    case MB_YESNO:
    case MB_YESNOCANCEL:
        return (style & MB_DEFBUTTON2) ? IDNO : IDYES;
    case MB_RETRYCANCEL:
        return (style & MB_DEFBUTTON2) ? IDCANCEL : IDRETRY;
    case MB_OKCANCEL:
        return (style & MB_DEFBUTTON2) ? IDCANCEL : IDOK;
    default:
        return IDOK;
    }
}

int record(const QString& text, const QString& caption, unsigned style, bool dialog)
{
    std::lock_guard lk(g_boxMutex);
    g_boxes.push_back({text, caption, style, kz::GetCurrentThreadId(), dialog});
    if (!g_script.empty()) {
        int a = g_script.front();
        g_script.pop_front();
        return a;
    }
    return dialog ? 0 : defaultAnswer(style);
}

bool isGuiThread()
{
    auto* app = QCoreApplication::instance();
    return app && app->thread() == QThread::currentThread();
}

int execBox(const QString& text, const QString& caption, unsigned style, bool modeless)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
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
    if ((style & MB_DEFBUTTON2) && buttons.size() > 1)
        box->setDefaultButton(buttons[1].b);
    if (modeless) {
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setModal(false);
        box->show();
        return IDOK;
    }
    box->exec();
    auto clicked = box->standardButton(box->clickedButton());
    delete box;
    for (const auto& b : buttons)
        if (b.b == clicked)
            return b.id;
    return buttons.size() > 1 ? IDCANCEL : IDOK;
}

// Lives in the GUI thread and shows the boxes that workers ask for.
class BoxServer : public KzWindow {
public:
    struct Request {
        QString text, caption;
        unsigned style;
    };
    static constexpr UINT kShowNotice = WM_USER + 0x7F01;
    static constexpr UINT kAsk = WM_USER + 0x7F02;

    LRESULT WindowProc(UINT message, WPARAM, LPARAM lParam) override
    {
        auto* req = reinterpret_cast<Request*>(lParam);
        if (message == kShowNotice) {
            std::unique_ptr<Request> owned(req);
            execBox(owned->text, owned->caption, owned->style, true);
            return 1;
        }
        if (message == kAsk)
            return execBox(req->text, req->caption, req->style, false);
        return 0;
    }
};

BoxServer* g_server = nullptr;

void createServer()
{
    g_server = new BoxServer;
    g_server->CreateEndpoint(QStringLiteral("Message Box Server"));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(createServer)

namespace kz {

bool IsRecordingMessageBoxes()
{
    std::lock_guard lk(g_boxMutex);
    return g_recorders > 0 || envRecording();
}

int MessageBox(const QString& text, const QString& caption, unsigned style)
{
    if (IsRecordingMessageBoxes())
        return record(text, caption, style, false);
    if (isGuiThread())
        return execBox(text, caption, style, false);
    if (!g_server)
        return IDOK;
    if ((style & 0xF) == MB_OK) {
        auto* req = new BoxServer::Request{text, caption, style};
        if (!g_server->PostMessage(BoxServer::kShowNotice, 0, reinterpret_cast<LPARAM>(req)))
            delete req;
        return IDOK;
    }
    BoxServer::Request req{text, caption, style};
    return static_cast<int>(kz::SendMessage(g_server->GetSafeHwnd(), BoxServer::kAsk, 0, reinterpret_cast<LPARAM>(&req)));
}

int ExecDialog(QDialog* dialog, const QString& name)
{
    if (IsRecordingMessageBoxes())
        return record(name, dialog ? dialog->windowTitle() : QString(), 0, true);
    return dialog ? dialog->exec() : 0;
}

MessageBoxRecorder::MessageBoxRecorder()
{
    std::lock_guard lk(g_boxMutex);
    if (g_recorders++ == 0) {
        g_script.clear();
        g_boxes.clear();
    }
}

MessageBoxRecorder::~MessageBoxRecorder()
{
    std::lock_guard lk(g_boxMutex);
    --g_recorders;
}

void MessageBoxRecorder::pushAnswer(int answer)
{
    std::lock_guard lk(g_boxMutex);
    g_script.push_back(answer);
}

std::vector<RecordedBox> MessageBoxRecorder::boxes() const
{
    std::lock_guard lk(g_boxMutex);
    return g_boxes;
}

std::vector<QString> MessageBoxRecorder::texts() const
{
    std::lock_guard lk(g_boxMutex);
    std::vector<QString> t;
    for (const auto& b : g_boxes)
        t.push_back(b.text);
    return t;
}

void MessageBoxRecorder::clear()
{
    std::lock_guard lk(g_boxMutex);
    g_boxes.clear();
    g_script.clear();
}

} // namespace kz
