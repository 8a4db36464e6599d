#pragma once
// The options calculator page: Black-Scholes prices and sensitivities of one option contract,
// or of every contract of a symbol that matches the criteria, from a spot price, an interest
// rate, the time to expiry and either the premium (the implied volatility is worked out) or a
// volatility. The results can be written to a text report.
#include "controls/CPropPageTemplate.h"

#include <QString>
#include <QStringList>
#include <array>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QTableWidget;

class COptionsCalc : public CPropPageTemplate
{
    Q_OBJECT
public:
    // One results row: instrument, symbol, (empty), expiry, strike, option type, spot, rate,
    // volatility %, price, delta, gamma, theta, vega, rho, years.
    using CalDispData = std::array<QString, 16>;

    explicit COptionsCalc(QWidget* parent = nullptr);
    ~COptionsCalc() override;

    void OnInitDialog();
    void Calculate();
    void Clear();
    // A contract key: instrument, symbol, expiry date text, strike text, option type.
    void SetContract(const QString& instrument, const QString& symbol, const QString& expiry, const QString& strike,
                     const QString& optionType);
    // Asks for the file, then writes the report; ExportTo writes it to `path`.
    void Export();
    bool ExportTo(const QString& path);
    // The status line after moving to `row` of `rowCount`.
    void ShowSelection(int row, int rowCount);
    // The row a key moves the selection to (Up, Down, Page Up, Page Down).
    static int RowAfterKey(int key, int row, int topRow, int rowCount);

    const std::vector<CalDispData>& Rows() const { return m_DisplayList; }
    QString StatusText() const;

    // One row's texts for the numbers of a priced contract.
    static CalDispData FormatRow(const QStringList& contract, int strikeHundredths, double spot, double ratePercent,
                                 double sigma, double premium, double years, bool put);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool CheckInput();
    void MarketValues();
    void AddRow(const QStringList& contract);
    void ShowRows();
    void ShowContracts();
    void WriteTime();
    void SetStatus(const QString& text);

    std::vector<CalDispData> m_DisplayList;
    int m_nPanelRow = -1;
    int m_nToken = 0;
    double m_dInterestRate = 0;
    double m_dSpot = 0;
    double m_dVolatility = 0;
    double m_dTime = 0;
    double m_dPremium = 0;
    int m_nStrike = 0;
    bool m_bExported = false;
    QString m_strExportFolder;

    QLineEdit* m_pStrike;
    QLineEdit* m_pTime;
    QLineEdit* m_pSpot;
    QLineEdit* m_pPremium;
    QLineEdit* m_pVolatility;
    QLineEdit* m_pRate;
    QTableWidget* m_pList;
    QListWidget* m_pContracts;
    QLabel* m_pStatus;
};
