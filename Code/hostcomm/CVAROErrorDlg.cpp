/*
 * Builds and shows the credit-wait notice for an owner window, keeping at most one live dialog per
 * owner in a map that only the GUI thread touches. ShowFor may be called from any thread: it runs
 * its work at once when already in the GUI thread, or queues it to the application object. Cancel
 * posts a cancellation event to the owner before closing. Hiding through ShowFor closes the dialog
 * as accepted, so no cancellation is posted.
 */
#include "hostcomm/CVAROErrorDlg.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QThread>
#include <QVBoxLayout>

#include <map>

#include "platform/KzWindowMessages.h"
#include "hostcomm/HostCommServices.h"
#include "platform/KzAsyncSelect.h"
#include "platform/KzWindow.h"

namespace {
// One dialog per interactive window; touched only in the GUI thread.
std::map<HWND, QPointer<CVAROErrorDlg>> g_dialogs;
} // namespace

CVAROErrorDlg::CVAROErrorDlg(HWND owner, uintptr_t socket, QWidget* parent)
    : QDialog(parent), m_hOwner(owner), m_socket(socket)
{
    setWindowTitle(QStringLiteral("KovaZORA"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Error While Sending Packet To Host"), this));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &CVAROErrorDlg::reject);
    layout->addWidget(buttons);
    // Once the dialog has been destroyed, its QPointer in the map reads null, and the next show
    // builds a new dialog.
    setAttribute(Qt::WA_DeleteOnClose);
}

void CVAROErrorDlg::reject()
{
    kz::PostMessage(m_hOwner, WM_TCP_EVENT, WPARAM(m_socket), WSAMAKESELECTREPLY(hostcomm::kCreditDialogCancelled, 0));
    QDialog::reject();
}

void CVAROErrorDlg::ShowFor(HWND owner, uintptr_t socket, bool show)
{
    auto apply = [owner, socket, show] {
        // operator[] inserts an empty pointer for an owner not seen before, so the slot always
        // exists.
        QPointer<CVAROErrorDlg>& slot = g_dialogs[owner];
        if (show) {
            if (!slot)
                slot = new CVAROErrorDlg(owner, socket);
            slot->show();
        } else if (slot) {
            // Closed as if by OK: nothing is cancelled.
            slot->done(QDialog::Accepted);
            g_dialogs.erase(owner);
        }
    };
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    if (QThread::currentThread() == app->thread())
        apply();
    else
        QMetaObject::invokeMethod(app, apply, Qt::QueuedConnection);
}
