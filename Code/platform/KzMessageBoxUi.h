#pragma once
// The GUI part of the message-box service: real boxes and modal dialogs.
#include "platform/KzMessageBox.h"

#include <QString>

class QDialog;

namespace kz {

// Real boxes and the bell: in the GUI thread at once, from a worker handed to the GUI thread.
class MessageBoxUi : public BoxPresenter {
public:
    int Present(const QString& text, const QString& caption, unsigned style) override;
    void Ring() override;
    // Sounds the bell; always called in the GUI thread (QApplication::beep; tests listen here).
    virtual void SoundBell();
};

// Installs a MessageBoxUi as the program's box presenter for the rest of the run (once; later
// calls do nothing). Called by the program before any box may show, after or before the
// application exists.
void InstallMessageBoxUi();

// Runs a modal dialog (exec) through the same scripted hook as the boxes; `name` identifies it
// in records.
int ExecDialog(QDialog* dialog, const QString& name);

} // namespace kz
