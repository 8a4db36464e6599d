#pragma once
// The security-wise user order quantity limits window of the lending market: users look at the
// limits; a corporate manager adds, modifies and deletes them, sets the two trading options and
// uploads a file of limits; a branch manager looks at the users of the own branch. Modal;
// registered as window type 51 while it exists.
#include "limits/CSUOQLHelper.h"
#include "platform/KzWindow.h"

#include <QDialog>
#include <QStringList>

#include <memory>

class QComboBox;
class QKeyEvent;
class QGridLayout;
class QLabel;
class QTreeWidget;
class CSheetCloser;

class CSUOQLDialog : public QDialog, public KzWindow
{
    Q_OBJECT
public:
    enum {
        IDC_MARKET = 1119, IDC_USER = 1095, IDC_SYMBOL = 1091, IDC_LIST = 1092, IDC_VIEW = 1097, IDC_PRINT = 1098,
        IDC_DELETE = 1024, IDC_TOTAL = 1131, IDC_LIMIT_TRADING = 1112, IDC_INDEX_TRADING = 1113, IDC_SET_OPTIONS = 1114,
        IDC_ADD_MODIFY = 1124, IDC_ADD_RADIO = 1137, IDC_MOD_RADIO = 1138, IDC_NEW_BUY = 1104, IDC_NEW_SELL = 1105,
        IDC_BUY_UNLIMITED = 1109, IDC_SELL_UNLIMITED = 1110, IDC_BUY_SET = 1133, IDC_SELL_SET = 1134, IDC_BUY_USED = 1135,
        IDC_SELL_USED = 1136, IDC_GET_DETAILS = 1108, IDC_ADD = 1018, IDC_MODIFY = 1019, IDC_CANCEL_ENTRY = 1107,
        IDC_BULK = 1125, IDC_BULK_FILE = 1117, IDC_BULK_BROWSE = 1118, IDC_BULK_START = 1139, IDC_BULK_CANCEL = 1120,
        IDC_PROGRESS = 1116, IDC_ERRORS = 1130, IDC_RECORDS = 1132, IDC_STATUS = 1111, IDC_EXIT = 1106
    };
    static constexpr UINT_PTR kBulkTimer = 101;

    // `helper` null: the lending market's helper.
    explicit CSUOQLDialog(QWidget* parent = nullptr, std::unique_ptr<CSUOQLHelper> helper = nullptr);
    ~CSUOQLDialog() override;

    QWidget* Item(int id) const;
    QString Text(int id) const;
    void SetText(int id, const QString& text);
    bool IsEnabled(int id) const;
    bool IsChecked(int id) const;
    void Check(int id, bool checked);
    QString Status() const;
    // Runs a control's command as a click would.
    void Click(int id);
    CSUOQLHelper& Helper() { return *m_pHelper; }
    // The list's rows: symbol and the four limits as shown.
    QList<QStringList> Rows() const;
    void SelectRow(int row);
    // The lines the print hands to the print view (title, end line, header, column heads, rows).
    QStringList PrintLines() const;
    const QStringList& PrintedLines() const { return m_printed; }
    bool BulkRunning() const { return m_bBulkRunning; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    template <class T>
    T* Place(T* widget, int id, int row, int column, int span = 1);
    void BuildQueryRow();
    void BuildList();
    void BuildEntryRows();
    void BuildBulkRows();
    // Registers the dialog for its replies and claims its single-instance slot.
    void RegisterDialog();
    // The markets logged on, the lending market chosen and opened when it is logged on.
    void OpenOnLoggedOnMarkets();
    void Enable(int id, bool enable);
    void EnableGroup(int group, bool enable);
    void ShowStatus(const QString& text);
    void OnCommandId(int id);
    void OnHostReply(const uint8_t* message, std::size_t length);
    void OpenLendingMarket();
    void OnView();
    void OnQueryReply(const uint8_t* message, std::size_t length);
    void OnUserListReply(const uint8_t* message, std::size_t length);
    void OnUserChanged();
    void AddRow(const SUOQL_ROW& row, int at = -1);
    int FindRow(const QString& symbol) const;
    void OnRowChosen(int row);
    void OnAddModifyMode();
    void OnGetDetails();
    void OnDetailsReply(const uint8_t* message, std::size_t length);
    void OnAdd();
    void OnModify();
    void OnDelete();
    bool SendSetRecord(int action);
    void OnSetReply(const uint8_t* message, std::size_t length);
    void OnCancelEntry();
    void OnSetOptions();
    void OnOptionsReply(const uint8_t* message, std::size_t length);
    void OnPrint();
    void OnBulkMode();
    void OnBulkUpload();
    void OnBulkStep();
    void OnBulkReply(const uint8_t* message, std::size_t length);
    void OnBulkCancel();
    void EndBulk(bool stoppedByHost);
    void OnExit();
    void ShowLimitsOf(const SUOQL_LIMIT_MSG& m, bool showSet);

    std::unique_ptr<CSUOQLHelper> m_pHelper;
    QGridLayout* m_pGrid = nullptr;
    QLabel* m_pStatus = nullptr;
    QTreeWidget* m_pList = nullptr;
    CSheetCloser* m_pCloser = nullptr;
    bool m_bRegistered = false;
    int m_nAction = 0;
    int m_nTotalShown = 0;
    int m_nSelectedRow = -1;
    int m_nReceived = 0;
    bool m_bQueryReady = true;
    bool m_bSymbolGiven = false;
    bool m_bAddPending = false;
    bool m_bLimitTradingShown = false;
    bool m_bIndexTradingShown = false;
    bool m_bBulkRunning = false;
    bool m_bBulkStop = false;
    int m_nRecordsPerStep = 0;
    int m_nStepsLeft = 0;
    QStringList m_printed;
};
