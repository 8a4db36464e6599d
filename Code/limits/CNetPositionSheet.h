#pragma once
// The net position window: a modal dialog holding the lending market's page when that market
// is logged on, with the buttons Refresh, Print, Save and Exit. Exit and the close box always
// close it.
#include <QDialog>

class CNetPosPageCM;
class QPushButton;

class CNetPosSheet : public QDialog
{
    Q_OBJECT
public:
    enum { IDC_REFRESH = 1, IDC_EXIT = 2, IDC_PRINT = 127, IDC_SAVE = 12321 };

    explicit CNetPosSheet(QWidget* parent = nullptr);
    ~CNetPosSheet() override;

    // 1 while the page's commands act (the lending market is the current market), else -1.
    int IsNetPosActive() const;
    CNetPosPageCM* Page() const { return m_pPage; }
    QPushButton* Button(int id) const;

    void OnRefresh();
    void OnPrint();
    void OnSave();
    void OnExit();
    // The close box and Escape close the window as Exit does.
    void reject() override;

    // Runs the window modally, as the net position command does.
    static void Open(QWidget* parent);

private:
    CNetPosPageCM* m_pPage = nullptr;
    bool m_bClosing = false;
};
