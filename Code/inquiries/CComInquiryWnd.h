#pragma once
// The common inquiry window (window type 9): a strip of criteria fields (market type, instrument,
// symbol, series, settlement date, strike, option type, book type and a few extras), a status
// line and a title line. It asks the host for market by order, market by price and market
// inquiry of one contract through a primary inquiry glue object, and it is the base of the
// other inquiry windows, which add their result area and replace the operations they need.
#include "core/WindowTypes.h"
#include "inquiries/CPrimaryInquiry.h"
#include "inquiries/InquiryCriteria.h"
#include "inquiries/InquirySession.h"
#include "core/ColourRecords.h"
#include "shell/CMDIChildView.h"

#include <QString>

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

class CMDIChild;
class QContextMenuEvent;
struct ORDER_INIT_DATA;
struct ldb_instrument_info;

// Criteria controls found visible and enabled by the last disabling, shared by every window of
// the family: enabling again in any of them acts on the union and clears it.
extern int g_CriteriaEnabledFlags[18];

class CComInquiryWnd : public CMDIChildView, public IColourWindow
{
    Q_OBJECT
public:
    static constexpr int kWindowType = WindowType::ComInquiryWnd;
    static constexpr int kCriteriaCount = 18;
    static constexpr int kStaticCount = 22;
    // Criteria fields.
    enum Field { FMarketType = 0, FInstrument, FSymbol, FSeries, FSettlement, FStrike, FOptionType, FBookType,
                 FAuctionNo, FInterest, FDividend };
    // Whose orders, trades or activity a result window of the family asks for: its first own
    // fields after the common ones.
    enum UserField { FTradingMember = kCriteriaCount, FBranch, FDealer, FAccount };
    // Statics besides the captions 0-10.
    static constexpr int kStatusStatic = 20;
    static constexpr int kTitleStatic = 21;
    static constexpr int kSecondLegSymbol = 12;
    // Context menu commands.
    enum Command { SysConfigCommand = 51, CaptionCommand = 52 };
    // The inquiry kinds of the family (the sub-code of the opening).
    enum Kind { MarketByOrder = 0, MarketByPrice, MarketInquiry, SpreadMarketByPrice, OutstandingOrders,
                SpreadOutstandingOrders, PreviousTrades, ActivityLog, SpreadActivityLog, AuctionInquiry, SnapQuote };

    CComInquiryWnd();
    ~CComInquiryWnd() override;

    // Title of an inquiry kind; empty for the auction inquiry and unknown kinds.
    static QString KindTitle(int kind);
    // The market a window starts from when nothing names one: the lending market (1) when it is
    // the only one logged on or was logged on first, else the capital market (0).
    static int CurrentMarket();

    // --- The contract with the shell -------------------------------------------------------------
    BOOL InitTask(int kind, LPARAM param) override;
    BOOL GetOrderRecord(ORDER_INIT_DATA* record) override;
    void GetDefaultPlacement() override;
    BOOL LoadSettings() override;
    BOOL SaveSettings(int index) override;
    // The window type's thousand plus the count of the open windows of that type (9001 for the
    // first primary inquiry window, 28001 for the first outstanding orders window).
    int GetWindowId() override;
    void OnControlKey(UINT control, UINT key, int value) override;
    void Submit() override;
    void CloseTask() override;
    void Validate(UINT index) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void* ColourBlock() override { return &m_Colours; }
    const COLOR_INQUIRY& Colours() const { return m_Colours; }
    // A new window of a kind that starts from the session's default record copies it here (a
    // null record keeps the built-in colours).
    void TakeDefaultColours(const COLOR_INQUIRY* defaults);

    // --- Used by the derived windows -------------------------------------------------------------
    void EnableCriteriaControls(BOOL enable);
    int SetStatusText(UINT stringId, int unused = 0);
    void SetStatusLine(const QString& text);
    QString StatusText() const;
    // The host's error text of an error reply of `length` bytes, cut after its last '.'.
    static void GetReplyErrorText(const uint8_t* reply, std::size_t length, QString& text, int market);
    void ApplyEquityType(int flag);
    void ApplyInstrumentType(int flag);
    // The logged-on user of a market's session (0 CM, 1 ZORA) as an inquiry model copies it.
    static InquirySession SessionOf(int market);
    // 1 when the instrument of that name (its first six characters) belongs to the lending market.
    static int IsLendingInstrument(const QString& name);
    // The instrument of that name (its first six characters) from the local database into `info`;
    // false without a database or when it does not know the name.
    static bool LookUpInstrument(const QString& name, ldb_instrument_info& info);
    // The market of the instrument the criteria name, into `market`. While the window is being
    // preset the instrument field is completed (with `completion`, or with the name itself when
    // that is empty), the dealer field (`dealerField`) takes five characters on the lending
    // market, and an instrument of a market not logged on falls back to the window's starting
    // market with a message; otherwise only the market is taken.
    void TakeInstrumentMarket(const QString& instrument, bool presetting, int dealerField, const QString& completion,
                              int& market);
    // The symbol fields complete from the capital market's (0) or the lending market's (1) symbols.
    void SetSymbolCompletion(int market);
    int SymbolListMarket() const { return m_nSymbolListMarket; }
    void FillUserFieldsCM(int memberField, int branchField, int userField);
    void FillUserFieldsZORA(int memberField, int branchField, int userField);
    void FillUserFieldsZORAInquiry(int memberField, int branchField, int userField);
    BOOL BuildCriteria();
    void SaveCriteria();
    BOOL CheckMBOBookType();
    BOOL SendPrimaryInquiry();
    // A host reply: wParam's low byte is the market, the block holds the reply.
    LRESULT OnDataBlock(WPARAM wParam, LPARAM lParam);
    // The reply bytes themselves (what OnDataBlock hands on once the block is read).
    LRESULT OnReply(int market, const uint8_t* reply, std::size_t length);
    void OnContextCommand(int id);

    // --- State, read by tests and derived windows ------------------------------------------------
    int InquiryKind() const { return m_nInquiryKind; }
    bool IsRequestPending() const { return m_bRequestPending != 0; }
    bool HasPendingInquiry() const { return m_pPendingInquiry != nullptr; }
    const INQUIRY_CRITERIA& Criteria(int leg = 0) const { return m_Criteria[leg ? 1 : 0]; }
    const INQUIRY_CRITERIA& SavedCriteria() const { return m_SavedCriteria[0]; }
    QString FieldText(int field) const;
    void SetFieldText(int field, const QString& text);
    bool IsFieldEnabled(int field) const;
    bool IsFieldShown(int field) const;
    QString TitleText() const;
    bool IsCaptionShown() const { return m_bCaptionShown != 0; }
    // Texts of the context menu as it would be offered now.
    QStringList ContextMenuTexts() const;

protected:
    // Grows the frame until every shown criteria field and caption lies inside it.
    void FitCriteriaWidth();
    void contextMenuEvent(QContextMenuEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

    // Builds the statics and fields of the form (the window's creation).
    void OnCreate();
    // The criteria row (and the second leg's), one edit a column, from its table of layouts.
    void CreateCriteriaFields(const double (&lefts)[11]);
    void SetInquiryCaption();
    void LayoutColumns();
    void LayoutCriteria();
    BOOL FillCriteriaLists();
    BOOL FillMarketTypeList();
    BOOL FillInstrumentList(int index);
    BOOL FillBookTypeList(int index);
    void PrefillFromSelection();
    BOOL CheckCriteria(int symbolLength, int instrumentLength, int seriesLength, int dateLength, int auctionLength,
                       int bookLength);
    BOOL AutoSubmit();
    // The user's ids of one market's session into three fields, enabled by the user type.
    void FillUserFieldsOf(int market, int memberField, int branchField, int userField);
    // What the instrument types of both markets set alike: the market inquiry's interest and
    // dividend cleared, the market by order's auction number by its book type, and the symbol
    // completion from `market`'s symbols.
    void FinishInstrumentType(int market);
    void ShowField(int field, bool show);
    void EnableField(int field, bool enable);
    void FocusField(int field);
    // The criteria fields back to their defaults, the window staying where it is.
    void ResetCriteria();
    void ShowTask(bool show);
    // Resize lock of the hosting frame (`CMDIChild::SetResizeLock`): the lock alone, or the lock
    // with its saved copy.
    void SetResizeLock(u8 value);
    void SetAndSaveResizeLock(u8 value);
    // Takes the colour block into the window and its statics; a derived window with controls
    // of its own colours them too.
    virtual void ApplyColours();

    // Hands an order action to the order starter (the order window, trade window or order status).
    static void HandOrderOn(const ORDER_INIT_DATA& record);
    // Ctrl+Down in the account field `accountField`: the key that opens the client list.
    static bool IsClientListKey(WPARAM field, const NMHDR* pHdr, int accountField);
    // Opens the client list of `market` for this window; the choice comes back as WM_CLIENT_SELECTED.
    void OpenClientList(int market);
    // WM_CLIENT_SELECTED: the chosen account (up to 10 characters) into `accountField`, which
    // takes the focus with its text selected.
    LRESULT OnClientSelected(WPARAM wParam, LPARAM lParam, int accountField);
    // The paging key (VK_PRIOR, VK_NEXT, VK_END, VK_HOME) of a Qt key; 0 for any other key.
    static int PagingKeyOf(int qtKey);
    // What a result window leaves to the family: WM_COMMAND of one of its context menu's items
    // first..last goes to `command` (and answers 1), any other message to the family's window
    // procedure.
    LRESULT ResultWindowProc(UINT message, WPARAM wParam, LPARAM lParam, int first, int last,
                             const std::function<void(int)>& command);

    // --- What the result windows (outstanding orders, previous trades, activity log) share -------
    // Room for a derived window's own fields and statics after the common ones, keeping the
    // controls already made.
    void AddOwnSlots(int fields, int statics);
    // One own field of a derived window with its caption above it; `left` and `width` are
    // unscaled, `centred` centres the caption, `lookupKind` is the edit's lookup kind (-1 none).
    struct OwnFieldLayout {
        int field;
        int caption;
        const char* text;
        int kind;
        int limit;
        double left;
        double width;
        UINT style;
        bool centred;
        int lookupKind;
    };
    // A derived window's row of own fields, captions at `captionTop`, edits at `editTop`, both
    // `height` high; the captions in `text` on `back`. A limit of 0 leaves the edit unlimited.
    void CreateOwnFieldRow(std::initializer_list<OwnFieldLayout> row, int captionTop, int editTop, int height,
                           COLORREF text, COLORREF back);
    // The context menu of a result view: system configuration, grid lines, header, caption, the
    // column items in a submenu, print preview and print (greyed while printing is busy), export
    // and copy. Each item hands its command to `command`.
    struct ResultMenuItems {
        int gridLines, header, preview, print, exportFile, copy;  // command ids
        bool gridLinesShown, headerShown;
        struct Column {
            QString text;
            int command;
            bool shown;
        };
        std::vector<Column> columns;
    };
    void ExecResultMenu(const ResultMenuItems& items, const std::function<void(int)>& command, const QPoint& at);
    // The market type and book type lists emptied; on the lending market (1) they then offer
    // market type "N" and the book types `books`, the first one taken, with the list option
    // `bookOption` (none when negative).
    void ListLendingTypes(int market, std::initializer_list<QString> books, int bookOption);
    // The title line over a result view, 300 wide from 205 (both scaled), at `top` and `height`
    // high, showing `text`.
    void ShowResultTitle(const QString& text, int top, int height);
    // The family's default placement, then the hosting frame for the window's own placement; null
    // without a frame.
    CMDIChild* PlaceFrameByDefault();
    // The default placement of a result window of fixed size (700 by 203) from `top` to `bottom`,
    // titled `title` (titles up to 60 characters).
    void PlaceResultFrame(int top, int bottom, const QString& title);
    // An instrument field's common checks (CComInquiryWnd::Validate) once the local database
    // knows the instrument `name`; false, and nothing checked, when it does not.
    bool ValidateKnownInstrument(UINT field, const QString& name);

    // The colour block, shared by every inquiry window of the family: background, text, status
    // (error line) background and status text.
    COLOR_INQUIRY m_Colours{KzRgb(100, 150, 0), KzRgb(0, 0, 0), KzRgb(255, 255, 100), KzRgb(0, 0, 0)};
    COLORREF& m_crCaptionBk = m_Colours.clrBack;
    COLORREF& m_crCaptionText = m_Colours.clrText;
    COLORREF& m_crStatusBk = m_Colours.clrErrorBack;
    COLORREF& m_crStatusText = m_Colours.clrErrorText;
    int m_bRequestPending = 0;
    float m_fScale = 1.0f;
    int m_nInquiryKind = -1;
    int m_nInstrumentCode = -1;
    int m_nSymbolListMarket = 1;
    i16 m_bCaptionShown = 1;
    char m_szStatus[129] = {};
    int m_bInquiryFailed = 0;
    INQUIRY_CRITERIA m_Criteria[2] = {};
    INQUIRY_CRITERIA m_SavedCriteria[2] = {};
    std::unique_ptr<CPrimaryInquiry> m_pPendingInquiry;
};

// Registers the window class and the market by order command; the market by price and market
// inquiry commands of the application open the same window.
void InstallComInquiryWindow();
