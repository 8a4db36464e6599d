#pragma once
// The one way the program shows a message box or runs a modal dialog.
// In the GUI thread a box is modal as usual. A worker never blocks on a notice: an OK-only box
// from a worker is shown by the GUI thread without waiting; a question from a worker waits for
// the answer while the worker keeps serving messages sent to it.
// Tests switch the service to recording: texts are kept and answers come from a script.
//
// This part has no widgets: boxes are shown by the presenter that the GUI part installs as a
// service (kz::InstallMessageBoxUi, KzMessageBoxUi.h). Until then a box that is not recorded
// answers IDOK and the bell is silent.
#include "platform/KzTypes.h"
#include <QString>
#include <vector>

inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_OKCANCEL = 0x1;
inline constexpr unsigned MB_YESNOCANCEL = 0x3;
inline constexpr unsigned MB_YESNO = 0x4;
inline constexpr unsigned MB_RETRYCANCEL = 0x5;
inline constexpr unsigned MB_ICONHAND = 0x10;
inline constexpr unsigned MB_ICONERROR = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONEXCLAMATION = 0x30;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
inline constexpr unsigned MB_DEFBUTTON2 = 0x100;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDRETRY = 4;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

namespace kz {

int MessageBox(const QString& text, const QString& caption = QStringLiteral("KOVAZORA"), unsigned style = MB_OK);

struct RecordedBox {
    QString text;
    QString caption;
    unsigned style = 0;
    DWORD threadId = 0;
    bool dialog = false;   // recorded by ExecDialog rather than MessageBox
};

// While one exists, boxes and dialogs are recorded and answered from the script (first in,
// first out). With the script empty, a box answers its first button (IDOK or IDYES, or IDNO
// with MB_DEFBUTTON2) and a dialog answers rejected (0).
class MessageBoxRecorder {
public:
    MessageBoxRecorder();
    ~MessageBoxRecorder();
    void pushAnswer(int answer);
    std::vector<RecordedBox> boxes() const;
    std::vector<QString> texts() const;
    void clear();
};

// What shows boxes and sounds the bell for real (a service, kz::Service<kz::BoxPresenter>()).
// Both are called from any thread; the implementation brings them to the GUI thread.
class BoxPresenter {
public:
    virtual ~BoxPresenter() = default;
    // Modal in the GUI thread; from a worker an OK-only box does not wait, a question does.
    virtual int Present(const QString& text, const QString& caption, unsigned style) = 0;
    // A worker's bell is handed over without waiting.
    virtual void Ring() = 0;
};

// Sounds the bell, from any thread (through the presenter; silent without one).
void Beep();

// Records a box (or, `dialog`, a modal dialog) and returns the scripted answer; for the GUI part.
int RecordMessageBox(const QString& text, const QString& caption, unsigned style, bool dialog);

// Whether boxes are being recorded (a recorder exists, or KZ_SCRIPTED_DIALOGS=1 in the environment).
bool IsRecordingMessageBoxes();

} // namespace kz
