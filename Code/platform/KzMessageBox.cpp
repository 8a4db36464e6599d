/*
 * Keeps the box-recording state for all threads under one mutex: a count of live recorders, a
 * first-in-first-out script of answers, and the boxes recorded so far. MessageBox checks for
 * recording first. A recorded box takes the next scripted answer, or a default worked out from its
 * style. Otherwise the installed BoxPresenter shows it, and the answer is IDOK when there is none.
 */
#include "platform/KzMessageBox.h"
#include "platform/KzServices.h"
#include "platform/KzWindow.h"

#include <atomic>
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
    // Only a value starting with '1' turns recording on. The variable is read on every check.
    const char* v = std::getenv("KZ_SCRIPTED_DIALOGS");
    return v && v[0] == '1';
}

int defaultAnswer(unsigned style)
{
    // The low four bits pick the button set. For example, MB_YESNO | MB_DEFBUTTON2 = 0x104 falls
    // in the 0x4 case with the bit set and answers IDNO; MB_OK or any unlisted set answers IDOK.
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
    // The box is recorded before its answer is chosen, so scripted boxes also appear in boxes();
    // the thread id lets a test see which thread asked.
    g_boxes.push_back({text, caption, style, kz::GetCurrentThreadId(), dialog});
    if (!g_script.empty()) {
        int a = g_script.front();
        g_script.pop_front();
        return a;
    }
    // With the script used up, a dialog answers 0 (rejected) and a box answers its default button.
    return dialog ? 0 : defaultAnswer(style);
}

} // namespace

namespace kz {

bool IsRecordingMessageBoxes()
{
    std::lock_guard lk(g_boxMutex);
    // The environment switch records without any recorder object, so boxes then build up until a
    // recorder's first construction or clear() empties them.
    return g_recorders > 0 || envRecording();
}

int MessageBox(const QString& text, const QString& caption, unsigned style)
{
    if (IsRecordingMessageBoxes())
        return record(text, caption, style, false);
    BoxPresenter* presenter = Service<BoxPresenter>();
    // With no presenter installed, nothing is shown and the caller gets IDOK.
    return presenter ? presenter->Present(text, caption, style) : IDOK;
}

void Beep()
{
    if (BoxPresenter* presenter = Service<BoxPresenter>())
        presenter->Ring();
}

int RecordMessageBox(const QString& text, const QString& caption, unsigned style, bool dialog)
{
    return record(text, caption, style, dialog);
}

MessageBoxRecorder::MessageBoxRecorder()
{
    std::lock_guard lk(g_boxMutex);
    // Only the outermost recorder resets. A nested one shares what the outer one has recorded and
    // scripted.
    if (g_recorders++ == 0) {
        g_script.clear();
        g_boxes.clear();
    }
}

MessageBoxRecorder::~MessageBoxRecorder()
{
    std::lock_guard lk(g_boxMutex);
    // The record and the script outlive the last recorder; the next first recorder clears them.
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
    // Returns a copy, so the caller reads it without holding the lock.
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
