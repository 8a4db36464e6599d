#pragma once
// The list page of offline (basket) order entry for the lending market: loads an order file into
// the list, converts a basket file, deletes and saves orders, and drives the paced send run.
// Host replies routed to the page arrive through OnHostReply.
#include "hostmsg/OrderTradeTypes.h"

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QProgressBar;
class QRadioButton;
class QPushButton;
class QTableWidget;
class COfflnOrdHelperZORA;
class COfflnOrdSendRun;
struct OFFLN_DISPLAY;

class COfflnOrdList : public QWidget {
public:
    static QString DefaultBasketFile();
    // The sheet's page switch to the entry page: (order or null, list row or -1, market).
    using EntryOpener = std::function<void(const ORDER_RECORD* order, int item, int market)>;

    // The helper is made here unless one is given (tests give their own).
    explicit COfflnOrdList(QWidget* parent = nullptr, std::unique_ptr<COfflnOrdHelperZORA> helper = {});
    ~COfflnOrdList() override;

    void OnLoad();
    void LoadFile(const QString& path);
    void OnGenerateFile();
    void OnDelete();
    void OnSave();
    void OnSelectAll();
    void OnSend();
    void OnListClicked();
    void OnSegment();
    void OnAdd();
    void OnModify();
    int OnHostReply(const OTHostMessage& reply);
    // An order back from the entry page: row -1 appends a new order, else the row is replaced.
    void AddOrUpdateRow(const ORDER_RECORD& order, int item);
    void ClearModifying() { m_bModifying = 0; }
    // Ends a send run at once (the sheet closes).
    void EndSending();
    // How the page reaches its sheet; without them Add and Modify do nothing and Exit closes the page.
    void SetSheetHooks(EntryOpener openEntry, std::function<void()> closeSheet);

    COfflnOrdHelperZORA& Helper() { return *m_pHelper; }
    bool IsSending() const;

private:
    void ConnectButtons();
    void AddRow(const OFFLN_DISPLAY& row, const QString& remarks);
    void SetRow(int r, const OFFLN_DISPLAY& row, const QString& remarks);
    void ConnectRun();
    void EnableListButtons(bool enable);
    void SetSendingState(bool sending);
    void SetStatus(const QString& text);

    std::unique_ptr<COfflnOrdHelperZORA> m_pHelper;
    std::unique_ptr<COfflnOrdSendRun> m_pRun;
    QRadioButton* m_pSegment = nullptr;   // 1096
    QRadioButton* m_pSegmentFO = nullptr; // 1097
    QTableWidget* m_pList = nullptr;      // 1104
    QPushButton* m_pLoad = nullptr;       // 1106
    QPushButton* m_pAdd = nullptr;        // 1018
    QPushButton* m_pModify = nullptr;     // 1092
    QPushButton* m_pDelete = nullptr;     // 1024
    QPushButton* m_pSave = nullptr;       // 3
    QPushButton* m_pSelectAll = nullptr;  // 1087
    QPushButton* m_pSend = nullptr;       // 1105
    QPushButton* m_pExit = nullptr;       // 1091
    QLabel* m_pStatus = nullptr;          // 1035
    QLabel* m_pDetail = nullptr;          // 1120
    QProgressBar* m_pProgress = nullptr;  // 1086
    QLabel* m_pPercent = nullptr;         // 1089
    QLineEdit* m_pConvertFile = nullptr;  // 1189
    QPushButton* m_pBrowse = nullptr;     // 1118
    QPushButton* m_pGenerate = nullptr;   // 1171
    ORDER_RECORD m_RecordBeforeModify{};
    int m_bModifying = 0;
    bool m_bStarting = false;
    EntryOpener m_OpenEntry;
    std::function<void()> m_CloseSheet;
};
