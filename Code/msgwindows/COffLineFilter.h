#pragma once
// The offline message filter of the full message window ("Message Offline Filter"): a list of
// entries, each describing one kind of stored message (market, group, contract, period, and the
// client, machine, participant or trade-status details the host writes into the text). A stored
// line is shown when the list is empty or one entry accepts it. The dialog builds the list:
// "&Save" adds the fields as an entry, "&Next" clears them, "&View" ends with OK (saving unsaved
// fields first), "&Cancel" drops every entry.
#include "controls/CDialogTemplate.h"
#include "localdb/ldb_records.h"
#include "platform/KzTypes.h"

#include <QDialog>
#include <QStringList>

#include <memory>
#include <vector>

class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class COffLineFilter : public CDialogTemplate {
public:
    struct Filter {
        char strMarket[5] = {};
        u32 nStart = 0;
        u32 nEnd = 0;
        char szCategory[4] = {};
        char szInstrument[7] = {};
        char szSymbol[11] = {};
        char szTMId[6] = {};
        char szAccount[11] = {};
        char cBook = ' ';
        u32 nExpiry = 0;
        u32 nStrike = 0;
        char szOptionType[4] = {};
        i16 nTradeStatus = 0;
        char szParticipant[13] = {};
        char szSeries[3] = {};
        char szProCli[4] = {};
        char szMachineNo[10] = {};
    };
    using FilterList = std::vector<std::unique_ptr<Filter>>;

    explicit COffLineFilter(QWidget* parent = nullptr);
    ~COffLineFilter() override;

    // Whether the entries let the stored record through; an empty list lets everything through.
    static BOOL IsMessageInFilter(const FilterList& entries, const MESSAGE_LINE_RECORD& record);
    BOOL IsMessageInFilter(const MESSAGE_LINE_RECORD& record) const { return IsMessageInFilter(m_arrFilters, record); }
    // 1 for instrument codes 0..50, 2 for 51..1000, 3 from 1001, 4 for a negative code or an
    // unknown instrument.
    static int GetInstrumentClass(const char* instrument);
    // The time typing rule of the period (HH:MM:SS): `text` and `caret` after a character was
    // typed just before the caret; the character is refused or a ':' is put before it.
    static void TypeTime(QString& text, int& caret);

    const FilterList& Entries() const { return m_arrFilters; }
    void DeleteEntries() { m_arrFilters.clear(); }
    void AddEntry(std::unique_ptr<Filter> entry) { m_arrFilters.push_back(std::move(entry)); }

    // The dialog's buttons. SaveEntry returns 1 when the fields became an entry.
    int SaveEntry();
    void OnSave();
    void OnNext();
    void OnView();
    void OnCancelButton();
    void InitPeriod();
    // Every opening starts with no entry, the first choices and the period of the stored lines.
    void Reopen();
    QString StatusText() const;
    // The account list: "ACCOUNT" and the client master's accounts, sorted.
    QStringList AccountChoices() const;
    // Whether the symbol is one of the market's securities ("ALL": of either market), in any case.
    static bool IsKnownSymbol(const QString& market, const QString& symbol);

    // The fields, for the tests.
    // The contract fields are the template's security selection: market type (1034, hidden,
    // "NORMAL"), instrument (1047), symbol (1040), series (1041), expiry (1042), strike (1043) and
    // option type (1044).
    QComboBox *m_pMarket = nullptr, *m_pInstrument = nullptr, *m_pCategory = nullptr, *m_pProCli = nullptr,
              *m_pTradeStatus = nullptr, *m_pMarketType = nullptr, *m_pOptionType = nullptr;
    QLineEdit* m_pStrike = nullptr;
    QLineEdit *m_pSymbol = nullptr, *m_pSeries = nullptr, *m_pExpiry = nullptr, *m_pMachineNo = nullptr,
              *m_pAccount = nullptr, *m_pParticipant = nullptr;
    QLineEdit *m_pStartDate = nullptr, *m_pStartTime = nullptr, *m_pEndDate = nullptr, *m_pEndTime = nullptr;
    QComboBox* m_pAccountList = nullptr; // m_pAccount is its edit
    QGroupBox *m_pContractGroup = nullptr, *m_pMessageGroup = nullptr, *m_pPeriodGroup = nullptr;
    QPushButton *m_pSave = nullptr, *m_pNext = nullptr;
    QPushButton *m_pView = nullptr, *m_pCancel = nullptr;
    // The market whose first and last stored lines bound the period.
    u16 m_nMarket = 0;

protected:
    // The key filter of the machine number, account and participant: a refused character is
    // told, not dropped in silence.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void LayOutControls(QGridLayout* grid);
    void Connect();
    static bool MatchCM(const Filter& f, const MESSAGE_LINE_RECORD& r);
    static bool MatchZORA(const Filter& f, const MESSAGE_LINE_RECORD& r);
    bool ReadDateTime(QLineEdit* date, QLineEdit* time, u32& out);
    bool ReadEntryDates(u32& start, u32& end, u32& expiry);
    bool CheckContract(Filter& entry, const QString& proCli, u32 expiry);
    void Status(const QString& text, QWidget* focus, bool beep);
    void FillCategories();
    void FillAccounts();
    void FillSecuritySelection();

    FilterList m_arrFilters;
    u32 m_nFirstBound = 0;
    u32 m_nLastBound = 0;
    int m_bSaved = 0;
    QLabel* m_pStatus = nullptr;
};
