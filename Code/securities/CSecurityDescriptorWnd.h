#pragma once
// The band of four lines that shows a security's master details (name, rates, lot, tick, price
// range, dates, remarks, ISIN) under a market watch row. One layout per market: the capital
// market shows book-closure, no-delivery and interest dates, the lending market the settlement
// date and the recall and repay flags. It only reads the common database.
#include "controls/ControlOwner.h"
#include "core/WindowTypes.h"

#include <QWidget>
#include <cstdint>

class CGridCtrl;
struct ldb_security_info;

class CSecurityDescriptorWnd : public QWidget, public ControlOwner
{
    Q_OBJECT
public:
    static constexpr int kWindowType = WindowType::SecurityDescriptorWnd;
    static constexpr int kBandHeight = 65;
    enum Line { NameLine = 0, TradeLine = 1, DateLine = 2, RemarksLine = 3, LineCount = 4 };

    // The layout is the market's (0 capital market, 1 lending market); fixed for the window's life.
    CSecurityDescriptorWnd(int market, QWidget* parent);
    ~CSecurityDescriptorWnd() override;

    int GetMarket() const { return m_nMarket; }
    CGridCtrl* Grid(int line) const { return line >= 0 && line < LineCount ? m_pGrids[line] : nullptr; }
    QString CellText(int line, int column) const;

    // Fills the value cells for the token; a token the common database does not know leaves
    // the labels only.
    void ShowSecurity(int32_t token);
    // Esc: the owner's descriptor is hidden, not destroyed; the next "View Details" replaces it.
    void CloseTask();

    LRESULT OnControlNotify(WPARAM wParam, NMHDR* pHdr) override;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void LayoutGrids();
    void FillCommon(const ldb_security_info& s);
    void FillCM(const ldb_security_info& s);
    void FillZORA(const ldb_security_info& s);
    void Value(int line, int column, const QString& text);
    void Label(int line, int column, const QString& text);
    void Hundredths(int line, int column, int32_t value);
    bool Date(int line, int column, int32_t hostTime);

    int m_nMarket = 0;
    CGridCtrl* m_pGrids[LineCount] = {};
};
