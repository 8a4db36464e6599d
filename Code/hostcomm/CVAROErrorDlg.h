#pragma once
// The notice shown while a request waits for the gateway's send credit: caption "KovaZORA",
// the text "Error While Sending Packet To Host" and a Cancel button. It is not modal: the
// interactive thread goes on handling its messages, and the next invitation that lets the
// waiting frames out closes it.
#include <QDialog>

#include "platform/KzTypes.h"

class CVAROErrorDlg : public QDialog
{
public:
    enum { IDD = 205 };
    CVAROErrorDlg(HWND owner, uintptr_t socket, QWidget* parent = nullptr);

    // Called from any thread; the dialog lives in the GUI thread.
    static void ShowFor(HWND owner, uintptr_t socket, bool show);

protected:
    void reject() override;

private:
    HWND m_hOwner;
    uintptr_t m_socket;
};
