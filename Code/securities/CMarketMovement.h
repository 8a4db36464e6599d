#pragma once
// Market movement: for one security, how the day moved interval by interval (borrow and lend
// order quantities, traded quantity, high and low) and the day's totals, asked of the market's
// host (1100) and filled from its answers (1101, up to eight records a message). The result is
// printed or saved as a text report. One dialog at a time.
#include "core/WindowTypes.h"
#include "platform/KzWindow.h"
#include "securities/SecurityMessages.h"

#include <QDialog>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

class CMarketMovement : public QDialog, public KzWindow
{
    Q_OBJECT
public:
    static constexpr int kWindowType = WindowType::MarketMovement;
    enum Value { HighPrice, LowPrice, OpenPrice, LastTradedPrice, TotalBorrow, TotalLend, TotalTraded, LowOI, HighOI, OpeningOI, ValueCount };

    CMarketMovement(QWidget* parent = nullptr);
    ~CMarketMovement() override;

    static CMarketMovement* Instance();

    // The contract typed in the selection fields; the instrument code decides the market
    // (1 to 50 capital market, 51 and up lending market).
    void SetContract(const QString& bookType, const QString& instrument, int instrumentCode, const QString& symbol,
                     const QString& series, const QString& settlementDate = QString(), const QString& strike = QString(),
                     const QString& option = QString());
    void OnSearch();
    bool IsBusy() const { return m_bBusy; }
    int32_t Token() const { return m_lToken; }
    QString StatusText() const;
    QString ValueText(Value v) const;
    QTableWidget* List() const { return m_pList; }
    QPushButton* SearchButton() const { return m_pSearch; }
    QPushButton* PrintButton() const { return m_pPrint; }
    QPushButton* SaveButton() const { return m_pSave; }

    // The report of the list as saved: the lending-market layout for a lending token, else the
    // capital market's.
    QByteArray ReportText() const;
    // Writes the report to the file; false (nothing shown) when it cannot be written.
    bool SaveReport(const QString& path) const;
    void OnSave();
    void OnPrint();
    QStringList PrintHeaderLines() const;
    QStringList PrintRowLines() const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void done(int r) override;

private:
    void BuildForm(QGridLayout* grid, bool cm, bool zora);
    void TakeWatchSecurity(bool cm, bool zora);
    int ValidateContract();
    bool SendRequest();
    void OnReply(int market, const uint8_t* data, std::size_t size);
    void ShowReply(const MovementReply& reply);
    void SetSelectionEnabled(bool on);
    void ClearResult();
    void SetStatus(const QString& text);
    QString Cell(int row, int column) const;

    bool m_bBusy = false;
    int32_t m_lToken = 0;
    int m_nInstrumentCode = 0;
    bool m_bRegistered = false;
    QComboBox* m_pBookType = nullptr;
    QLineEdit* m_pInstrument = nullptr;
    QLineEdit* m_pSymbol = nullptr;
    QLineEdit* m_pSeries = nullptr;
    QLineEdit* m_pDate = nullptr;
    QLineEdit* m_pStrike = nullptr;
    QLineEdit* m_pOption = nullptr;
    QTableWidget* m_pList = nullptr;
    QLineEdit* m_pValues[ValueCount] = {};
    QLabel* m_pStatus = nullptr;
    QPushButton* m_pSearch = nullptr;
    QPushButton* m_pPrint = nullptr;
    QPushButton* m_pSave = nullptr;
    QPushButton* m_pExit = nullptr;
};
