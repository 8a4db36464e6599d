#pragma once
// The active security list: the lending market's securities traded so far in the day with
// their traded value and quantity, trades and prices, and the day's totals, asked of the host
// (1070) and filled from its answers (1071). At most one exists.
#include "core/WindowTypes.h"
#include "platform/KzWindow.h"
#include "securities/SecurityMessages.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

class CActiveSec : public QDialog, public KzWindow
{
    Q_OBJECT
public:
    static constexpr int kWindowType = WindowType::ActiveSec;
    static constexpr double kLakh = 100000.0;

    ~CActiveSec() override;

    // Creates the list when none exists and brings it forward; false when it cannot be shown.
    static bool ShowActiveSecList();
    static CActiveSec* Instance();

    bool HasLendingPage() const { return m_bLendingPage; }
    bool IsRequestPending() const { return m_bRequestPending; }
    QTableWidget* List() const { return m_pList; }
    QString StatusText() const;
    QString TotalTrades() const;
    QString TotalValue() const;
    QString TotalQty() const;
    QPushButton* RefreshButton() const { return m_pRefresh; }
    QPushButton* PrintButton() const { return m_pPrint; }

    void Refresh();
    void PrintList();
    // The report lines the print job carries (headings and rows), as printed.
    QStringList PrintLines() const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    CActiveSec();
    void SendRequest(char letter);
    void OnReply(int market, const uint8_t* data, std::size_t size);
    void FillList(const ActiveSecReply& reply);
    void EnableButtons(bool on);
    void FitColumns();

    bool m_bLendingPage = false;
    bool m_bRequestPending = false;
    bool m_bRegistered = false;
    QTableWidget* m_pList = nullptr;
    QComboBox* m_pMarketType = nullptr;
    QLineEdit* m_pTotalTrades = nullptr;
    QLineEdit* m_pTotalValue = nullptr;
    QLineEdit* m_pTotalQty = nullptr;
    QLabel* m_pStatus = nullptr;
    QPushButton* m_pRefresh = nullptr;
    QPushButton* m_pPrint = nullptr;
    QPushButton* m_pCancel = nullptr;
};
