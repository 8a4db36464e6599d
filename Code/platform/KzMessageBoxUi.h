#pragma once
// The GUI part of the message-box service: real boxes and modal dialogs.
#include <QString>

class QDialog;

namespace kz {

// Installs the presenter that shows boxes (in the GUI thread; a worker's box is handed to it)
// and the bell ringer (likewise).
// Called once by the program before any box may show, after or before the application exists.
void InstallMessageBoxUi();

// What sounds the bell in the GUI thread once kz::Beep has brought it there (QApplication::beep
// unless replaced; tests listen through it). Null goes back to QApplication::beep.
using BellSound = void (*)();
void SetBellSound(BellSound sound);

// Runs a modal dialog (exec) through the same scripted hook as the boxes; `name` identifies it
// in records.
int ExecDialog(QDialog* dialog, const QString& name);

} // namespace kz
