#pragma once
// The activity log inquiry window (window type 37, F7): the user names a security and whose
// activity to see (trading member, branch, dealer, client filter) in the criteria form; the
// result view then shows a header row with the security and the moment of the inquiry above
// pages of four activity rows (orders entered, modified, cancelled, trades and their changes),
// paged with Page Up, Page Down, Home and End. The context menu prints, exports or copies them.
#include "core/WindowTypes.h"
#include "inquiries/CActivityLogHelper.h"
#include "inquiries/CComInquiryWnd.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QTableWidget;

class CActivityLogInq : public CComInquiryWnd
{
    Q_OBJECT
public:
    static constexpr int kWindowType = WindowType::ActivityLogInq;
    // Criteria fields of this window after the common ones and the user fields.
    enum OwnField { FOpenClose = FAccount + 1 };
    // Context menu commands.
    enum Command { SysConfigItem = 23801, HeaderItem, CaptionItem, PrintPreviewItem, PrintItem, ExportItem, CopyItem };
    static constexpr int kHeaderColumns = 10;
    static constexpr int kResultColumns = 18;
    static constexpr int kResultRows = ACTIVITY_PAGE_ROWS;

    CActivityLogInq();
    ~CActivityLogInq() override;

    // The texts of the 18 result columns of one activity row. `instrumentMarket` 1 for a
    // lending-market instrument; `marketType` the helper's market type (4 auction).
    static QStringList RowCells(const ACTIVITY_LOG_ROW& row, int instrumentMarket, int marketType);
    // The lines of one grid as the reports take them: every cell padded to the widest text of its
    // column, cells joined with `separator`.
    static QStringList GridLines(const QList<QStringList>& rows, const QString& separator);

    BOOL InitTask(int mode, LPARAM param) override;
    BOOL GetOrderRecord(ORDER_INIT_DATA* record) override;
    void GetDefaultPlacement() override;
    void HideTask(int ignored) override;
    void Submit() override;
    void CloseTask() override;
    void Validate(UINT field) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT OnControlNotify(WPARAM wParam, NMHDR* pHdr) override;

    // A reply 1051 as received.
    void OnLogReply(const uint8_t* reply, std::size_t size);
    // Page Up 33, Page Down 34, End 35, Home 36.
    void OnPagingKey(UINT key);
    // Mode 0 closes; any other mode shows the text in the status line (the form first when the
    // window is in criteria mode).
    LRESULT OnActivityLogText(int mode, const QString& text);
    void OnContextCommand(int id);
    // The result grid's column shown or hidden from the grid's own menu.
    void ToggleColumn(int column);
    // The tooltip of a result column; false for a column the grid does not have.
    static bool GetColumnTip(int column, QString& text);

    // The reports.
    QStringList PrintLines() const;
    QStringList ExportLines(const QString& path) const;
    QString CopyText() const;
    bool ExportTo(const QString& path) const;

    // State, read by tests.
    bool IsCriteriaMode() const { return m_bCriteriaMode != 0; }
    bool IsAwaitingFirstPage() const { return m_bAwaitingFirstPage != 0; }
    bool IsShowingResult() const;
    const CActivityLogHelper* Helper() const { return m_pLogHelper.get(); }
    const ACTIVITY_LOG_CRITERIA& LogCriteria() const { return m_LogCriteria; }
    int InstrumentMarket() const { return m_nInstrumentMarket; }
    QString HeaderCell(int column) const;
    QString ResultCell(int row, int column) const;
    QString ResultHeading(int column) const;
    int ResultColumnWidth(int column) const { return column >= 0 && column < kResultColumns ? m_nWidths[column] : 0; }
    bool IsResultHeaderShown() const { return m_bResultHeaderShown; }
    QTableWidget* ResultGrid() const { return m_pResultGrid; }
    QTableWidget* HeaderGrid() const { return m_pHeaderGrid; }
    QStringList MenuTexts() const;

protected:
    void contextMenuEvent(QContextMenuEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateResultGrids();
    QSize PlaceResultGrids();
    void FitResultGrids();
    void ShowCriteriaControls(bool show);
    void ShowResultGrids(bool show);
    void SelectInstrument(const QString& instrument);
    void FillMarketTypeList(int market);
    int FillInstrumentList(int control);
    void FillClientList();
    void LayoutOwnCriteria();
    void BuildLogCriteria();
    int RunQuery();
    void EnterResultView();
    void FillHeaderGrid(const ACTIVITY_LOG_CRITERIA& criteria);
    void FillResultGrid();
    void ClearResultGrid();
    QList<QStringList> HeaderRows() const;
    QList<QStringList> ResultRows() const;
    QStringList ReportLines(const QString& separator, bool copy) const;
    bool HandleKey(int qtKey);

    ACTIVITY_LOG_CRITERIA m_LogCriteria{};
    int m_nCriteriaMarket = 0;
    int m_bCriteriaMode = 1;
    QTableWidget* m_pHeaderGrid = nullptr;
    QTableWidget* m_pResultGrid = nullptr;
    std::unique_ptr<CActivityLogHelper> m_pLogHelper;
    int m_nStoredWidths[kResultColumns] = {};
    int m_nWidths[kResultColumns] = {};
    int m_nInstrumentMarket = 0;
    int m_nPageDirection = 3;
    int m_bAwaitingFirstPage = 1;
    bool m_bResultHeaderShown = true;
    bool m_bResultShown = false;
};

// Registers the window class; the application's activity log command (F7) opens it.
void InstallActivityLogInq();
