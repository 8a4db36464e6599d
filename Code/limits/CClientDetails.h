#pragma once
// The client list: the client master entries of one market's member, from which a trading or
// inquiry window picks an account. The choice goes back to the window that opened the list as
// WM_CLIENT_SELECTED (a 76-byte client record; wParam 1 and no block when the user cancelled).
#include "platform/KzTypes.h"

#include <QDialog>

class QLabel;
class QTreeWidget;

class CClientDetails : public QDialog
{
    Q_OBJECT
public:
    enum { IDC_LIST = 1085, IDC_STATUS = 1005 };

    explicit CClientDetails(QWidget* parent = nullptr);

    void SetMarket(int market) { m_nMarket = market; }
    void SetCallerWindowType(int type) { m_nCallerWindowType = type; }
    // The window that opened the list; it, and no other window of its type, gets the answer.
    void SetCallerWindow(HWND window) { m_hCaller = window; }

    // Reads the member's clients; false when there is none.
    bool FillList();
    QTreeWidget* List() const { return m_pList; }
    QString Status() const;

    void accept() override;
    void reject() override;

private:
    HWND Receiver() const;

    int m_nMarket = -1;
    int m_nCallerWindowType = 0;
    HWND m_hCaller = nullptr;
    QTreeWidget* m_pList = nullptr;
    QLabel* m_pStatus = nullptr;
};
