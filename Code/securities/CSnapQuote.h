#pragma once
// Snap quote: a one-line strip that shows a lending-market security's best buy and sell, last
// traded price and status for the host's display time. The security is entered in a criteria
// line (or as a short descriptor after Esc); the quote comes from the stored market picture
// when there is one, else from the host (1120 -> 1121).
#include "controls/ControlOwner.h"
#include "core/ColourRecords.h"
#include "core/WindowTypes.h"
#include "platform/KzWindow.h"
#include "securities/SecurityMessages.h"

#include <QWidget>

class CGridCtrl;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
struct ldb_security_info;

class CSnapQuote : public QWidget, public KzWindow, public ControlOwner, public IColourWindow
{
    Q_OBJECT
public:
    static constexpr int kWindowType = WindowType::SnapQuote;
    static constexpr UINT_PTR kDisplayTimer = 100;
    enum Criteria { MarketType, Instrument, Symbol, Series, SettlementDate, Strike, OptionType, BookType, CriteriaCount };

    explicit CSnapQuote(QWidget* parent = nullptr);
    ~CSnapQuote() override;

    // The window the command opens, made on first use.
    static CSnapQuote* Open();
    static CSnapQuote* Instance();

    // WM_OPEN_TASK: the criteria line afresh.
    void InitTask(int mode);
    // Enter.
    void Submit();
    // Esc: from the criteria line to the short-descriptor field, from the quote back to the
    // criteria line; in the short-descriptor field it closes the strip (criteria reset).
    void CloseTask();
    void ExportToCsv(const QString& path);
    // The context menu (commands 51 to 55; the grid's items only while the quote is shown) and
    // what its commands do.
    QMenu* BuildContextMenu();
    void OnMenuCommand(int command);
    bool IsGridShown() const;
    void CopyToClipboard();

    bool IsShortDescMode() const { return m_bShortDescMode; }
    bool IsQuoteShown() const;
    QString StatusText() const;
    QLineEdit* Field(Criteria c) const;
    QComboBox* Combo(Criteria c) const;
    CGridCtrl* Grid() const { return m_pGrid; }
    QString CellText(int column) const;
    int32_t CriteriaToken() const { return m_lToken; }

    void* ColourBlock() override { return &m_Colours; }
    const COLOR_SNAPQUOTE& Colours() const { return m_Colours; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT OnControlNotify(WPARAM wParam, NMHDR* pHdr) override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    struct Quote {
        int16_t status = 0;
        char buyFlag = ' ', sellFlag = ' ', change = ' ';
        QString indicator;
        int64_t buyPrice = 0, sellPrice = 0;
        uint32_t buyQty = 0, sellQty = 0;
        int32_t lastTradedPrice = 0;
    };

    void ShowNormalCriteria();
    void ShowCriteria(bool on);
    void ResetCriteria();
    // The instrument, series and settlement date of the current market watch row's contract
    // when it is a lending one; else the lending instrument while that market is current.
    void PresetFromRow();
    bool FillCriteriaFromFields();
    bool LookupShortDescriptor(const QString& text);
    // The instrument, symbol, series and settlement date texts of the security found.
    void TakeSecurityTexts(const ldb_security_info& s);
    void Query();
    void OnReply(int market, const uint8_t* data, std::size_t size);
    void ShowQuote(const Quote& q);
    QString Indicator(int32_t token) const;
    void SetStatus(const QString& text);
    // Takes the colour block into the window and the grid; the grid lines stay shown or hidden.
    void ApplyColours();
    // The seventh colour draws the grid lines.
    COLORREF GridLineColour() const { return m_Colours.clrOther[4]; }

    // Background and text; the seventh colour draws the grid lines.
    COLOR_SNAPQUOTE m_Colours{KzRgb(100, 150, 0), KzRgb(0, 0, 0), {0, 0, 0, 0, KzRgb(128, 128, 128)}};
    QComboBox* m_pMarketType = nullptr;
    QComboBox* m_pInstrument = nullptr;
    QComboBox* m_pBookType = nullptr;
    QLineEdit* m_pFields[CriteriaCount] = {};
    QLabel* m_pStatus = nullptr;
    CGridCtrl* m_pGrid = nullptr;
    bool m_bShortDescMode = false;
    bool m_bRegistered = false;
    // The criteria record of the security being asked for.
    int32_t m_lToken = 0;
    int m_nInstrumentCode = 0;
    QString m_strLetter, m_strInstrument, m_strSymbol, m_strSeries, m_strDate;
};
