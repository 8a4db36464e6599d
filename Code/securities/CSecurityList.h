#pragma once
// "Security List / Portfolio Setup": searches the security master of the common database (by
// instrument criteria, by the start of the name, by ISIN, or today's listings), filters by
// market type and eligibility, and lists one row per security and market type; rows go to a
// market watch, become the current security, start orders (F1/F2) and are printed. The right
// half keeps the user's portfolios in the market's individual database and shows the
// exchange-defined ones the host sends (1776). At most one exists.
#include "core/WindowTypes.h"
#include "platform/KzWindow.h"

#include <QDialog>
#include <QMap>
#include <QPixmap>
#include <QPoint>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CKPOleDropTarget;
class QMimeData;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QWidget;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
struct ldb_security_info;

class CSecurityList : public QDialog, public KzWindow
{
    Q_OBJECT
public:
    static constexpr int kWindowType = WindowType::SecurityList;
    // Control ids of the dialog's lists and buttons.
    enum : int {
        IDC_SECURITIES = 1057, IDC_PORTFOLIO = 1059, IDC_PRINT = 1003, IDC_SELECT_ALL = 1014, IDC_CLEAR_ALL = 1013,
        IDC_SET_TO_MW = 1036, IDC_SEARCH = 1005, IDC_EXIT = 1004,
        IDC_PF_TO_MW = 1026, IDC_PF_DELETE = 1024, IDC_PF_MOVE = 1021, IDC_PF_MOVE_ALL = 1020, IDC_PF_REMOVE = 1019,
        IDC_PF_REMOVE_ALL = 1022, IDC_PF_SAVE = 1023, IDC_PF_PRINT = 1025,
    };
    // What a row stands for: the security's token and its market type index (0 "N", 1 "O", 2 "D").
    struct RowData {
        int32_t token = 0;
        int16_t typeIndex = 0;
    };
    // A row handed over by a market watch's "Create Portfolio".
    struct WatchRow {
        int32_t token = 0;
        QString letter, instrument, symbol, series, settlementDate, name;
    };

    ~CSecurityList() override;
    static CSecurityList* Instance();
    // The command: creates the dialog when none exists; does nothing otherwise.
    static CSecurityList* Open();

    // --- Controls -------------------------------------------------------------------------
    QLineEdit* NameEdit() const { return m_pName; }
    QLineEdit* SymbolEdit() const { return m_pSymbol; }
    QLineEdit* SeriesEdit() const { return m_pSeries; }
    QLineEdit* DateEdit() const { return m_pDate; }
    QLineEdit* IsinEdit() const { return m_pIsin; }
    QComboBox* EligibilityCombo() const { return m_pEligibility; }
    QComboBox* BookTypeCombo() const { return m_pBookType; }
    QComboBox* InstrumentCombo() const { return m_pInstrument; }
    QComboBox* PortfolioCombo() const { return m_pPortfolioName; }
    QCheckBox* TodaysListingCheck() const { return m_pToday; }
    QCheckBox* IsinCheck() const { return m_pIsinCheck; }
    QTableWidget* List(int id) const;
    QPushButton* Button(int id) const;
    QString StatusText() const;

    // --- Security list ----------------------------------------------------------------------
    void OnSearch();
    void OnSelectAll();
    void OnClearAll();
    void OnSecurityListClick();
    void OnSecuritiesToMarketWatch();
    // The rows a market watch adds (WM_SECURITY_LIST_ITEMS): every row of the portfolio list
    // (listed) or the selected rows of the result list, as a data block the caller frees; null
    // when there are none.
    static constexpr std::size_t kItemSize = 6;
    HGLOBAL ItemsBlock(bool listed) const;
    // What a drag of the result list carries: the kind number as text, and the selected rows
    // as ItemsBlock's entries without the count, under kRowsMimeType (the market watch reads it).
    static constexpr int kDragKind = 39;
    static constexpr const char* kRowsMimeType = "application/x-kovazora-security-rows";
    QMimeData* DragData() const;
    void OnTodaysListingCheck();
    void OnIsinCheck();
    void AddWatchRows(const std::vector<WatchRow>& rows);
    // WM_SECURITY_LIST_PORTFOLIO: the entries of a market watch's "Create Portfolio" (68 bytes
    // each, in a block that stays the sender's) become rows as AddWatchRows makes them.
    static constexpr std::size_t kPortfolioEntrySize = 68;
    int OnWatchRowsBlock(std::size_t count, HGLOBAL block);
    std::vector<RowData> SelectedRows(int listId) const;
    std::vector<RowData> AllRows(int listId) const;
    RowData RowOf(int listId, int row) const;
    // The first selected row of the security list, for an order: token and the texts of
    // columns 0 to 6; false when none is selected.
    bool FirstSelectedRow(RowData& data, QStringList& texts) const;
    // Sorts the list by a column, ascending, by the rows' security records.
    void SortList(int listId, int column);
    QStringList PrintLines(int listId) const;
    // The drag of the selected rows: the picture (columns 0 to 6 of up to six rows) and the drop
    // target of the dialog, which takes security rows (mask 36) into the portfolio list.
    QPixmap DragImage() const;
    CKPOleDropTarget* DropTarget() const { return m_pDropTarget; }
    void OnBeginDrag();
    void PrintList(int listId);
    void OnExit();

    // --- Portfolios ---------------------------------------------------------------------------
    void FillPortfolioCombo();
    void ShowPortfolio(const QString& name);
    void OnPortfolioSelChange();
    void OnPortfolioEditUpdate(const QString& text);
    void OnMove();
    void OnMoveAll();
    void OnRemove();
    void OnRemoveAll();
    void OnSavePortfolio();
    void OnDeletePortfolio();
    void OnPortfolioToMarketWatch();
    bool RequestExchangePortfolios();
    bool IsDownloading() const { return m_bDownloading; }

    // The application's free-float factors, loaded from "FreeFloat.txt" by the first list that
    // finds the table empty.
    static bool LoadFreeFloat(const QString& path);
    static bool LookupFreeFloat(int32_t token, double& factor);
    static void ClearFreeFloat();
    static QString FreeFloatPath();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void BuildCriteria(QGridLayout* grid);
    void BuildLists(QGridLayout* grid);
    void Connect();
    void FillCriteriaLists();
    // The found securities (a list of the database's records).
    int FindSecurities(std::vector<std::unique_ptr<ldb_security_info>>& found);
    void AddFoundRows(const std::vector<std::unique_ptr<ldb_security_info>>& found, int mode);
    void AddLabelled(QGridLayout* grid, const char* label, QWidget* w, int row, int col);
    QPushButton* AddButton(QGridLayout* grid, int id, const char* text, int row, int col);
    CSecurityList();
    // Posts the message to the first market watch that is shown; false when none is.
    static bool PostToFirstVisibleMarketWatch(UINT message);
    void ClearList(int listId);
    void SetStatus(const QString& text);
    void AppendSecurityRow(const ldb_security_info& s, int typeIndex, bool withNameAndIsin);
    void AppendRow(QTableWidget* list, const QStringList& cells, RowData data);
    void PublishCurrentSecurity(const RowData* row);
    void EnablePortfolioButtons(bool on);
    void LockExchangePortfolio();
    bool IsInPortfolioList(RowData data) const;
    void MoveRows(const std::vector<int>& rows);
    void ApplyPortfolioReply(const uint8_t* data, std::size_t size);
    bool SavePortfolioRecords(const QByteArray& name);

    QLineEdit* m_pName = nullptr;
    QLineEdit* m_pSymbol = nullptr;
    QLineEdit* m_pSeries = nullptr;
    QLineEdit* m_pDate = nullptr;
    QLineEdit* m_pIsin = nullptr;
    QComboBox* m_pEligibility = nullptr;
    QComboBox* m_pBookType = nullptr;
    QComboBox* m_pInstrument = nullptr;
    QComboBox* m_pMarket = nullptr;
    QComboBox* m_pPortfolioName = nullptr;
    QCheckBox* m_pToday = nullptr;
    QCheckBox* m_pIsinCheck = nullptr;
    QTableWidget* m_pSecurities = nullptr;
    QTableWidget* m_pPortfolio = nullptr;
    QLabel* m_pStatus = nullptr;
    QMap<int, QPushButton*> m_Buttons;
    int m_nMarket = -1;
    bool m_bDownloading = false;
    bool m_bRegistered = false;
    CKPOleDropTarget* m_pDropTarget = nullptr;
    QPoint m_DragStart;
};
