/*
 * The shell's own bodies of the frame peers, which run while no implementation is installed: most
 * do nothing, the sign-off shows the chrome's sign-off dialog and stays, and the configuration
 * sheet is an empty dialog. Peers() picks the installed peers on each call, else one static
 * default.
 */
#include "shell/FramePeers.h"

#include "shell/CMainFrameChrome.h"
#include "session/CAppSession.h"
#include "platform/KzMessageBoxUi.h"

#include <QDialog>

namespace kz {

bool FramePeers::CreateLogonWindow() { return true; }

void FramePeers::ColourLogonWindow() {}

void FramePeers::ClearLogonFirstField() {}

int FramePeers::RunSignOff(QWidget* parent, bool)
{
    Chrome::RunSignOffDialog(parent);
    return kSignOffStay;
}

void FramePeers::CloseSignOff() {}

int FramePeers::RunConfiguration(QWidget* parent)
{
    QDialog sheet(parent);
    sheet.setWindowTitle(QStringLiteral("System Configuration"));
    // The session's m_pConfigSheet points at the sheet only while it runs, because the dialog
    // lives on this function's stack.
    gApp.m_pConfigSheet = &sheet;
    const int result = kz::ExecDialog(&sheet, QStringLiteral("System Configuration"));
    gApp.m_pConfigSheet = nullptr;
    return result == QDialog::Accepted ? IDOK : IDCANCEL;
}

QWidget* FramePeers::CreatePrintView(QWidget*) { return nullptr; }

void FramePeers::SaveOnlineFilters(short) {}

FramePeers& Peers()
{
    static FramePeers alone;
    FramePeers* installed = Service<FramePeers>();
    return installed ? *installed : alone;
}

} // namespace kz
