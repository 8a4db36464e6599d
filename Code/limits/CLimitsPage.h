#pragma once
// What the limits pages share: a widget that is also a message target, registered under its
// window type while it exists so that the routed replies reach it, with its controls found by
// their dialog ids and a status line; and the flow of a limits page, driven by the page's
// description (LimitsPageKind): which replies are its own, the upload of a file line by line
// with the controls locked meanwhile, and for the branch and user pages (which talk through a
// CLimitsHelper) the market choice, the id list, the query, Modify and the print.
#include "limits/CLimitsHelper.h"
#include "limits/CLimitsUpload.h"
#include "platform/KzWindow.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

// What one limits page is: its replies, its controls, what its upload locks and writes. Ids and
// codes of 0 are absent.
struct LimitsPageKind
{
    // The replies the page reads; the set reply is read only as the answer to the page's own
    // request (Modify, Set or the upload line in work).
    int16_t listReply = 0, queryReply = 0, setReply = 0;
    // A reply the routing brings from the same interactive window that answers another window.
    int16_t foreignReply = 0;
    // The id list, its query button, Modify and Print.
    int listId = 0, queryId = 0, modifyId = 0, printId = 0;
    // The upload file name, its browse button and Upload (Stop while running).
    int uploadFileId = 0, browseId = 0, uploadId = 0;
    // Disabled while an upload runs, each given back its state after.
    std::span<const int> lockedIds{};
    // Emptied when the market or the listed id changes.
    std::span<const int> clearedIds{};
    // Hidden when a market is chosen (on the lending market only, when so marked).
    std::span<const int> hiddenIds{};
    bool hiddenOnLendingMarketOnly = false;
    // Bit per market on which the page uploads; whether the session's bulk upload choice must
    // allow it too.
    int uploadMarkets = 0b11;
    bool uploadNeedsBulkChoice = false;
    // The lines of a helper page's upload name the user after the branch.
    bool uploadLinesNameUser = false;
    // The field of an upload line that takes its result.
    int resultField = 0;
    // Bit per market whose upload lines go at the market's limits interval; the others at once.
    int pacedMarkets = 0;
    // Shown when the id list arrived longer than the page reads.
    const char* listTooLongText = "";
    // The ids are listed in numeric order (else as they arrive).
    bool sortedList = false;
    // A branch manager (user type 5) opens the page too, not only a corporate manager (4).
    bool branchManagersToo = false;
    // Print prints on the lending market only.
    bool printsOnLendingMarketOnly = false;
    // The helper pages' conversation with a market's host (CM, ZORA: the helpers of markets 0
    // and 1): MarketHelper<CM, ZORA>; none for the other pages.
    std::unique_ptr<CLimitsHelper> (*makeHelper)(int market) = nullptr;
    template <class CM, class ZORA>
    static std::unique_ptr<CLimitsHelper> MarketHelper(int market)
    {
        if (market == 0)
            return std::make_unique<CM>();
        return std::make_unique<ZORA>();
    }
    // The print: its title, "<what> Id" and "<what> Name" headings, the widths of the id, name
    // and last columns, and the controls of the printed id and name.
    struct Print
    {
        const char* title = nullptr;
        const char* what = nullptr;
        int widths[3] = {};
        int idId = 0, nameId = 0;
    } print{};
};

class QAbstractButton;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;

class CLimitsPage : public QWidget, public KzWindow
{
    Q_OBJECT
public:
    ~CLimitsPage() override;

    QWidget* Item(int id) const;
    QString Text(int id) const;
    void SetText(int id, const QString& text);
    void Enable(int id, bool enable);
    bool IsEnabled(int id) const;
    void Show(int id, bool show);
    void Check(int id, bool checked);
    bool IsChecked(int id) const;
    QString Status() const;
    int WindowType() const { return m_nWindowType; }
    // The market of the reply being handled (the low byte of its wParam).
    int ReplyMarket() const { return m_nReplyMarket; }

    // Runs a button's handler as a click would.
    void Click(int id);

    int Market() const { return m_nMarket; }
    const CLimitsUpload& Upload() const { return m_upload; }
    bool IsUploadAllowed() const;
    // The lines the print would hand to the print view (title, closing line, heading, body).
    QStringList PrintLines() const;
    // The lines of the last print.
    const QStringList& PrintedLines() const { return m_printed; }

    static constexpr UINT_PTR kUploadTimer = 9999;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    CLimitsPage(int windowType, const QString& caption, QWidget* parent, const LimitsPageKind& kind = {});

    void Register();
    void Unregister();
    // The status line shows its text and hands the focus to the query button.
    void SetStatus(const QString& text);

    // Controls, placed in a grid row by row.
    QLabel* AddLabel(int id, const QString& text, int row, int column);
    QLineEdit* AddEdit(int id, int row, int column, bool readOnly = false);
    QAbstractButton* AddButton(int id, const QString& text, int row, int column);
    QAbstractButton* AddCheck(int id, const QString& text, int row, int column);
    QAbstractButton* AddRadio(int id, const QString& text, int row, int column);
    QComboBox* AddCombo(int id, int row, int column);
    // The edit keeps to digits and one point with bounded parts as the user types.
    void FilterDecimal(int id, int maxIntegerDigits, int maxDecimalDigits);

    // The branch and user pages' commands: the market radios, the list, query, Modify, the
    // unlimited boxes, print and the upload.
    virtual void OnCommand(int id);
    // A reply of the page's market: a foreign reply is dropped, the upload takes the replies while
    // it runs, an unasked set reply is dropped, the rest goes to OnLimitsReply.
    virtual void OnHostReply(const uint8_t* message, std::size_t length);
    // The helper pages' replies: an error's text, the id list, the limits shown.
    virtual void OnLimitsReply(int16_t code, const uint8_t* message, std::size_t length);
    // The next upload line.
    virtual void OnLimitsTimer();
    virtual void OnTimer(UINT_PTR id);
    virtual void OnInvitation() {}

    // --- The helper pages (branch, user) ---
    // The market radios, the new limit edits and their unlimited boxes (buy, sell, and the two
    // hidden rows), the shown set limits.
    enum { kCmRadio = 1096, kZoraRadio = 1097, kBuyNew = 1102, kBuyUnlimited = 1103, kBuySet = 1104,
           kBuyUsed = 1105, kSellNew = 1106, kSellUnlimited = 1107, kSellSet = 1108, kSellUsed = 1109 };
    // The market radios, hidden (the sheet's market is the session's).
    void AddMarketRadios();
    // The four rows of a new limit edit, its unlimited box and the set and used limits (buy and
    // sell, then the pair under "OPTIONS" that the pages hide), each after its label.
    struct LimitRow
    {
        int label;
        const char* text;
        int row;
    };
    void AddLimitRows(const LimitRow (&rows)[4]);
    // The upload file name, its browse button and Upload on one row.
    void AddUploadRow(int row);
    // Shows the helper's record after a query or set reply.
    virtual void ShowLimits() {}
    virtual void OnModify() {}
    CLimitsHelper* LimitsHelper() const { return m_pHelper.get(); }
    // Chooses the market (the one whose manager may open the page; with both, the one logged on
    // last), registers the page and opens it on that market.
    void OpenOnChosenMarket();
    void OnMarket(int market);
    void ClearFields(bool emptyList);
    // The new limit of a row: -1.0 when unlimited, else the typed lakhs, else the shown set limit.
    double NewLimit(int box, int edit, int shown) const;
    // A shown limit's row: its box checked and its edit disabled when unlimited.
    void ShowUnlimited(int box, int edit, double set);
    // Sends the helper's record as the new limits (Modify).
    void SendModify();

    // --- The upload, all pages ---
    void EnableUpload(bool enable);
    void EnableUploadIfAllowed();
    void OnUpload();
    void OnBrowse();
    // Checks an upload line and sends it: 0 when sent, else the check's error code. The helper
    // pages send a value limits line through their helper.
    virtual int SendUploadLine(const std::vector<std::string>& fields);
    // True when a set reply without error is the answer to the line in work.
    virtual bool IsAwaitedUploadReply(const uint8_t* message, std::size_t length) const
    {
        (void)message, (void)length;
        return true;
    }
    void FinishUpload(int status);

    int m_nQueryButton = 0;
    int m_nMarket = 0;
    int m_nPendingRequest = 0; // 1 a set from Modify or Set, 2 an upload line
    QLabel* m_pStatus = nullptr;
    QGridLayout* m_pGrid = nullptr;

private:
    template <class T>
    T* Place(T* widget, int id, int row, int column);
    void FillList(const std::vector<uint32_t>& ids);
    void OnUnlimited(int box, int edit);
    void OnQuery();
    void OnPrint();
    void OnUploadReply(const uint8_t* message, std::size_t length);
    void AdvanceUpload();

    const LimitsPageKind m_kind;
    std::unique_ptr<CLimitsHelper> m_pHelper;
    CLimitsUpload m_upload;
    std::vector<std::pair<int, bool>> m_savedEnable;
    QStringList m_printed;
    int m_nWindowType;
    int m_nReplyMarket = -1;
    bool m_bRegistered = false;
};
