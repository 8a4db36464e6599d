#pragma once
// The market inquiry window (window type 11): one security's status, last trade, day's prices,
// traded quantity and best buy and sell, as labels and values in a grid of 8 rows and 12 columns.
// There is one at most; each market inquiry reply re-lays the grid for its market.
//
// Every data block is this window's own copy: converted from host order once, here, unless the
// block says the reply was built from the local database.
#include "depth/CMktInqFormats.h"
#include "inquiries/CPrimaryInquiry.h"
#include "shell/CMDIChildView.h"
#include "core/ColourRecords.h"
#include "core/WindowTypes.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <memory>

class CGridCtrl;
class CKovaPlusTip;
class QMenu;

class CMktInq : public CMDIChildView, public IColourWindow {
public:
    static constexpr int kWindowType = WindowType::MktInq;
    static constexpr int kRows = 8, kCols = 12;
    static constexpr UINT kGridId = 1;
    // In a data block's value (wParam low word): the reply was built from the local database and
    // is already in processor order.
    static constexpr u16 kFromDatabase = 0x8000;
    enum Command { SysConfig = 1, PrintPreview = 2, Caption = 3, Print = 4 };

    CMktInq();
    ~CMktInq() override;

    // --- What the glue gives the window -----------------------------------------------------
    void SetInquiry(INQUIRY_ROW row, int fromHost);
    void SetTitleTime();

    // --- Replies ----------------------------------------------------------------------------
    LRESULT OnDataBlock(WPARAM wParam, LPARAM lParam);
    // Shows one reply of `market` (the window's own copy of `length` bytes): 1 shown, 0 dropped.
    int ApplyReply(int market, uint8_t* reply, std::size_t length, bool fromDatabase);
    void LayoutCells(int market);
    void ShowReply(int market, const mktinq::MKTINQ_FIGURES& figures, bool fromDatabase);
    // The columns as wide as their cells show whole, within the grid's width.
    void FitColumns(int market);
    // The tooltip of a cell for a market's layout: a label and its value share the text.
    static QString ToolTipText(int market, int row, int col);
    // Registers the tooltips of the shown layout; the tools of the earlier reply go first.
    void AddToolTips(int market);
    static bool ConvertReplyCM(uint8_t* reply, std::size_t length) { return mktinq::ConvertReply(0, reply, length); }
    static bool ConvertReplyZORA(uint8_t* reply, std::size_t length) { return mktinq::ConvertReply(1, reply, length); }
    static int StoreYearHighLow(uint32_t token, int32_t high, int32_t low);
    void SetValueCell(int row, int col, const QString& text);

    // --- Formats ----------------------------------------------------------------------------
    static QString FormatPrice(int32_t hundredths);
    // Counts arrive unsigned as well; they are taken whole, never shown as negative numbers.
    static QString FormatCount(int64_t count);
    static QString FormatQty64(int64_t quantity);
    static QString StatusLetter(int16_t status);

    // --- Print ------------------------------------------------------------------------------
    // Fills the print lines (title, closing line, heading, then the body); false, and the earlier
    // lines kept, while the print view is printing.
    bool PreparePrint();
    const QStringList& PrintLines() const { return m_PrintLines; }
    void PrintReport(bool preview);

    // --- Menu, keys and task ----------------------------------------------------------------
    QMenu* BuildContextMenu();
    void OnContextCommand(int command);
    BOOL GetOrderRecord(ORDER_INIT_DATA* record) override;
    void GetDefaultPlacement() override;
    BOOL LoadSettings() override { return 1; }
    BOOL SaveSettings(int index) override;
    int GetWindowId() override;
    // The "MKTINQ-%d" text of SaveSettings for a frame rectangle, caption and title.
    static QString SettingsText(const QRect& frame, bool caption, const QString& title);

    void* ColourBlock() override { return &m_Colours; }
    // A new window takes its first colours from the session's default record of its kind
    // (kz::DefaultColours); without one it starts with the built-in colours.

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT OnControlNotify(WPARAM wParam, NMHDR* pHdr) override;

    // --- State for the tests ----------------------------------------------------------------
    CGridCtrl* Grid() const { return m_pGrid; }
    const CKovaPlusTip* ToolTips() const { return m_pTips.get(); }
    int FromHost() const { return m_bFromHost; }
    const INQUIRY_ROW& InquiryRow() const { return m_InquiryRow; }
    QString TitleText() const;
    const COLOR_SECMKTINQUIRY& Colours() const { return m_Colours; }
    void SetColours(const COLOR_SECMKTINQUIRY& colours);

protected:
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    void ApplyPalette();

    COLOR_SECMKTINQUIRY m_Colours{KzRgb(225, 225, 225), KzRgb(0, 0, 255), KzRgb(0, 0, 0)};
    int m_bFromHost = 1;
    INQUIRY_ROW m_InquiryRow{};
    CGridCtrl* m_pGrid = nullptr;
    QStringList m_PrintLines;
    std::unique_ptr<CKovaPlusTip> m_pTips;
};

// Registers the window class for type 11.
void RegisterMktInqView();
