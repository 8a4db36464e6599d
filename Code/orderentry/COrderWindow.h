#pragma once
// The order window (window type 20): a two-row strip of typed fields over a status line, in
// which the trader enters a lending-market order, modifies or cancels a stored one, or cancels
// orders in bulk by criteria. It is created hidden once and reused for every task: the order
// initiator posts it the initial data of the task (WM_OPEN_TASK), Enter on the keypad submits,
// the right Ctrl key confirms, and the host's answers to its own requests come back as data
// blocks. The class spans several sources: the form, the openings by mode, the pre-filling,
// the fields' lists and rules, the quick cancellation, the keys and field events, and the
// submission with the host replies.
#include "core/WindowTypes.h"
#include "hostmsg/OrderTradeTypes.h"
#include "core/ORDER_INIT_DATA.h"
#include "core/ColourRecords.h"
#include "shell/CMDIChildView.h"

#include <QPoint>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

class CGEdit;
class QMenu;
class COrderZORA;
struct ldb_instrument_info;
struct ldb_security_info;

class COrderWindow : public CMDIChildView, public IColourWindow {
    Q_OBJECT
public:
    static constexpr int kWindowType = WindowType::OrderWindow;
    static constexpr int kFieldCount = 32;
    static constexpr int kStaticCount = 7;

    // Field numbers of the form.
    enum Field {
        fAction = 0, fBook, fOpenClose, fCoverUncover, fInstrument, fSymbol, fSeries, fExpiry, fStrike, fOptionType,
        fQuantity, fPrice, fValidity, fGoodTillDate, fDays, fAuctionNumber, fDisclosed, fTrigger, fCounterParty,
        fSettlement, fSpecialTerms, fCompetitor, fMinFill, fSolicitor, fProCli, fAccount, fParticipant, fRemarks,
        fMarket, fOrderNumber, fBranch, fUser
    };
    // Statics of the form.
    enum Static { sStatusLeft = 0, sStatusRight, sErrorLine, sModeCaption, sMarketCaption, sOrderCaption, sQuickCaption };
    // Order states.
    enum State { Entry = 0, Validating = 1, Refused = 2, Editing = 3, AwaitingConfirm = 4, Sending = 5, Complete = 6 };
    // Colours (0x00BBGGRR) in the order of the window's colour record.
    enum Colour { BuyBk, BuyText, SellBk, SellText, BuyErrBk, BuyErrText, SellErrBk, SellErrText, ColourCount };

    COrderWindow();
    ~COrderWindow() override;

    // --- The shell's contract --------------------------------------------------------------
    int SetRestoreFocus(int) override { return 0; }
    BOOL GetOrderRecord(ORDER_INIT_DATA* record) override;
    void GetDefaultPlacement() override;
    int GetWindowId() override;
    void Submit() override { SubmitOrder(); }
    void CloseTask() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT OnControlNotify(WPARAM wParam, NMHDR* pHdr) override;
    void OnKeyDown(const KzKeyDescription& key) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    // --- Form --------------------------------------------------------------------------------
    // Builds the 32 fields and 7 statics at the session's horizontal factor.
    void BuildForm();
    // The rectangle a field is created with (standard layout), at factor x.
    static QRect FieldRect(int field, float x);
    static QRect StaticRect(int n, float x);
    // The horizontal factor of the form in a strip `width` pixels wide: the screen's factor `x`,
    // or less where the form's right edge at `x` (and after it a margin as wide as the left one)
    // would pass the strip's edge. Either layout (standard or quick cancellation) fits at it.
    static float StripFactor(float x, int width);
    // The factor the form is placed at now: StripFactor of the session's factor and the window's
    // width (the session's factor alone until the window has been given a width).
    float FormFactor() const;
    CGEdit* Edit(int field) const;
    QString Text(int field) const;
    void SetText(int field, const QString& text);
    void ShowField(int field, bool show);
    void EnableField(int field, bool enable);
    bool IsFieldEnabled(int field) const;
    bool IsFieldVisible(int field) const;
    // Selects the list entry equal to `word` (never an entry that merely contains it); false
    // when the list holds no such entry, and the field keeps its text then.
    bool SelectWord(int field, const QString& word);
    QString StaticText(int n) const;
    bool IsStaticVisible(int n) const;

    // --- Opening, reset and layouts -----------------------------------------------------------
    LRESULT OnOpenTask(WPARAM wParam, LPARAM lParam);
    void OpenTask(int subCode, const void* data, std::size_t size);
    int OpenEntry();
    int OpenModification();
    int OpenCancellation();
    int OpenOrderNumberStep(bool modification);
    int OpenQuickCancellation();
    // Places the frame as a strip of 67 pixels whose bottom edge is the bottom edge of the first
    // message window (at 500 from the top without one), raised by the caption and 4 pixels when
    // the frame has a caption.
    void PlaceStrip();
    // The rectangle (screen coordinates) of that strip: the screen's width, the message window's
    // bottom edge (none: top 500), the caption height (0 without a caption).
    static QRect StripRect(int screenWidth, const QRect* messageWindow, int captionHeight);
    void ShowStoredOrder(ORDER_RECORD* order, bool modification);
    void ShowStoredTermsAndClient(const ORDER_RECORD& order, bool modification);
    void ShowStoredOptionalFields(const ORDER_RECORD& order);
    void ShowAuctionDetails();
    void CopyOrderToInitData(ORDER_RECORD* order);
    void StoreInitData(const ORDER_INIT_DATA& data);
    void StoreOrderRecord(const ORDER_RECORD& record);
    int ResetForm();
    void ResetField(int field, const QString& text, bool enable, bool show);
    void ResetContractFields(int mode, bool lending);
    void ResetTermFields();
    void FillActionList();
    void FillBookTypeList();
    int RefillInstrumentList();
    // `signedOn`: which markets are signed on (the window's own reckoning).
    void ApplyInstrumentChoice(int signedOn, const QString& previous, const QString& book);
    void FillValidityList();
    void FillProCliList();
    // Option types of the lending market ("OT" for every one in a quick cancellation).
    void FillOptionTypeList();
    // The three default settlement periods of the order's market (none in the lending market).
    void FillSettlementPeriodList();
    // The trading member id of the order's market, "NCIT" and "INST".
    void FillParticipantList();
    void FillMarketListForOrder();
    int PrepareOrderNumberForm();
    int PrepareQuickCancelForm();
    // Branch id and User id of a quick cancellation by the user type of the market.
    void SetQuickCancelBranchUser(int market);
    // Branch id and User id by the user type of the form's market (BranchUserMarket); the fields
    // are left alone when no market decides.
    void SetBranchUserFields();
    // The market whose user type decides Branch id and User id: with both markets signed on, the
    // Market field for a quick cancellation of every book and instrument ("ALL", "INSTR"), else
    // the capital market for "OL" and "RD" and otherwise the market of the instrument (an auction
    // of a lending contract is the lending market's); with one market signed on that market; -1
    // with neither (or a Market field naming neither).
    int BranchUserMarket() const;
    // The book types a quick cancellation offers in a market, "ALL" among them and selected.
    void FillQuickCancelBookList(int market);
    // The Market list of a quick cancellation, the given market selected.
    void FillMarketList(int market);
    // The instruments of one market for a quick cancellation.
    void FillInstrumentList(int market);
    // "PRO", "CLI" and "ALL" for a quick cancellation; Account disabled.
    void FillQuickCancelProCliList(int market);
    // The Market field and the contract fields of a quick cancellation by the logged-on markets.
    int ApplyQuickCancelMarket();
    // A client criterion takes an account; a proprietary or "ALL" one none; neither a participant.
    void SetQuickCancelClientFields();
    void SetQuickCancelProFields();
    // The account of the initial data put back after a book-type change.
    void ApplyOpeningAccount(const QString& book);
    // The initial data against the logged-on markets; 0 (message shown) when it does not suit.
    int CheckOpeningMarket();
    // The market whose rules apply to the form: 0, 1, or -1 when no market is logged on.
    int FormMarket() const;
    // The rules of a list field whose entry the user changed with a key.
    void Validate(UINT controlId) override;
    // The standard layout, or the quick cancellation's (which moves the criteria to the second
    // row); either is placed at FormFactor and again whenever the window's width changes.
    void RestoreStandardLayout();
    void ApplyQuickCancelLayout();
    void PlaceForm();
    // Fills the form from the initial data; 0 (message shown) when its market is not logged on.
    int FillFormFromInitialData();
    void SetClientAccountFields();
    void SetProAccountFields();
    // The dependent fields of the book type (the auction book included) and of the validity.
    void ApplyBookRules();
    void ApplyAuctionBook();
    void ApplyValidityRules();
    // The contract fields, Remarks and the prompts of a newly chosen instrument.
    void ApplyInstrumentRules();
    // Series, Expiry date, Strike price and Option type of a lending or a capital-market contract.
    void SetContractFields(bool lending);

    // --- Status line, errors and field events ------------------------------------------------
    void UpdateStatusLine();
    int GetConfirmPrompt(QString& text) const;
    void ShowError(const QString& text, int field);
    // Every field holds only what the request's fields carry; otherwise the first that does not
    // is named on the error line and given the focus, the order is refused, and false.
    bool FormIsWireText();
    int FocusErrorField(int& field);
    void RestoreFieldDefault(int field);
    int CheckClientMaster(int ask);
    void SettleParticipant();
    // The participant the client master gives the account of the market (the member itself for a
    // client without one); empty when the account is not this member's client.
    QString LookupClientParticipant(const QString& account, int market) const;
    int OnFieldNotify(UINT id, const CTRLNOTIFYINFO& info);
    void OnToggleMarketPrice();
    // "MARKET" in Price, or its prompt again.
    void ToggleMarketPrice();
    void OnResetEntry();
    // Page Up on Price: the price the market's protection allows from the last traded price of
    // the contract typed in, or "MARKET" when none is known; Validity becomes "IOC".
    void SetProtectedMarketPrice();
    // Up and Down on Price while a stored order is modified: one tick of the order's contract.
    void StepPrice(bool up);
    // Down on Account: the client list of the order's market, whose choice comes back as
    // WM_CLIENT_SELECTED.
    void OpenClientList();
    LRESULT OnClientSelected(WPARAM wParam, LPARAM lParam);
    // A key typed in an auction window (WM_ORDER_KEY_AUCTION): it steers the Auction number.
    void OnAuctionKey(int key, int auctionNo);
    // A key typed in the outstanding orders window (WM_ORDER_KEY), with the order number of the
    // row that became current for the navigation keys (null otherwise): Enter submits, Esc
    // closes, a navigation key puts the number into Order number, a typed key starts it afresh.
    void OnOrderKey(int key, const double* orderNo);
    // WM_ORDER_CONFIRM_STATE: a quick cancellation still validating goes to sending with its
    // fields locked; any other state is left alone. Returns 0.
    LRESULT OnOrderConfirmState(WPARAM wParam, LPARAM lParam);
    // WM_ORDER_KEY_OTHER: the same, but Enter submits without asking for the Order number
    // field and a typed key empties it.
    void OnOrderKeyOther(int key, const double* orderNo);
    // A key of the market by price window (WM_ORDER_KEY_MBP): only Esc, which closes the form.
    void OnMbpKey(int key);
    // The right button's menu: "System Config&uration" (51) and, unless the frame's caption is
    // fixed, the caption toggle (52).
    QMenu* BuildContextMenu();
    void OnContextCommand(int command);
    // A right double click submits, except while a confirmation is awaited or the order is done.
    void OnRButtonDblClk();
    // The instrument named in a field (up to 6 characters); false when the database has none.
    bool GetFieldInstrumentInfo(int field, ldb_instrument_info* out) const;

    // The client list and the client master are the limits windows' (kz::ClientDialogs). Without
    // them Down on Account does nothing and the question's Yes puts the cursor back into Account.

    // --- Submission and replies --------------------------------------------------------------
    void SubmitOrder();
    int SubmitEntry();
    int SubmitModification();
    int SubmitCancellation();
    int SubmitQuickCancel();
    int GetModificationDetails();
    int GetCancellationDetails();
    void FillOrderRecord(ORDER_RECORD& out) const;
    void FillQuickCancelRecord(ORDER_RECORD& out) const;
    LRESULT OnDataBlock(WPARAM wParam, LPARAM lParam);
    void HandleReply(int market, const unsigned char* data, std::size_t size);
    // WM_ORDER_REFUSED: the host refused an order, a modification or a cancellation (its order
    // message, then the refusal's text). The window that sent that request, and shows it done,
    // says so on its status line; every other window leaves it.
    LRESULT OnOrderRefused(WPARAM wParam, LPARAM lParam);
    void HandleRefusal(const unsigned char* data, std::size_t size);
    // The confirmation key (right Ctrl, or any Ctrl when the market asks for no confirmation).
    void Confirm();

    // --- State, for the tests -------------------------------------------------------------------
    int OrderState() const { return m_nOrderState; }
    int OrderLoaded() const { return m_bOrderLoaded; }
    int OpenSubCode() const { return m_nOpenSubCode; }
    const ORDER_INIT_DATA* InitData() const { return m_pInitData.get(); }
    COrderZORA* PendingOrder() const { return m_pOrder.get(); }
    const ORDER_RECORD* StoredOrder() const { return m_pStoredOrder.get(); }
    // The reply code this window waits for (0 none): replies to other windows' requests are
    // not applied here.
    int AwaitedReply() const { return m_nAwaitedReply; }
    // What the status line says of the host's refusal of the request sent last; empty while the
    // host has refused nothing.
    const QString& HostRefusal() const { return m_strHostRefusal; }
    // Which order object this window makes (a test hands in its own helper and market values);
    // empty: the order object of the session.
    void SetOrderFactory(std::function<COrderZORA*()> factory) { m_OrderFactory = std::move(factory); }

    // The colour block, laid out as COLOR_ORDER.
    COLORREF m_OrderColours[ColourCount];
    void* ColourBlock() override { return m_OrderColours; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    // The right button's menu, at `at` (screen coordinates).
    void ShowContextMenuAt(const QPoint& at);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<COrderZORA*()> m_OrderFactory;
    // The topmost visible window of the type gets the focus on its frame (with `lock`, the frame's
    // resize lock is set to 2 first); false when there is none.
    static bool FocusTopWindow(int windowType, bool lock);
    void FocusOrderNumberStep();
    int InstrumentType(const QString& name) const;
    bool IsBuySide() const;
    void ApplySideColours();
    void SaveFieldsAndDisable(int last);
    void RestoreFieldsEnabled(int last);
    COrderZORA* NewOrder();
    void SetState(int state);
    void MoveFocusAfterTab(int field, bool backwards);
    void RefuseWithOrderError(const QString& whenEmpty = QString(), int fieldWhenNone = -1);
    // The keys a field reports (OnFieldNotify's table): 0 handled, -1 left to the view.
    int OnFieldBackspace(int field, bool quick, bool keypadEnter);
    int OnFieldTab(int field, bool quick, bool keypadEnter);
    int OnFieldEnter(int field, bool quick, bool keypadEnter);
    int OnFieldControl(int field, bool quick, bool keypadEnter);
    int OnFieldEscape(int field, bool quick, bool keypadEnter);
    int OnFieldUp(int field, bool quick, bool keypadEnter);
    int OnFieldDown(int field, bool quick, bool keypadEnter);
    bool AuctionRing(int field, bool quick);
    void EnableQuickCancelUserFields();
    void AfterConfirmRemember();
    int SendAndComplete();
    // The request just sent, so that the host's refusal of it is recognised.
    void NoteSentRequest();
    // The security of a contract (expiry "-1" for none, a date text, or a placeholder for a
    // security without a settlement date); false when the database has none.
    bool FindContract(const QString& instrument, const QString& symbol, const QString& series, const QString& expiry,
                      ldb_security_info& out) const;
    // Key presses of the Price and Account fields that their controls do not report.
    bool FieldKeyPress(int field, int key);

    std::unique_ptr<ORDER_INIT_DATA> m_pInitData;
    int m_nOrderState = Entry;
    std::unique_ptr<ORDER_RECORD> m_pStoredOrder;
    ORDER_RECORD m_CancelRecord{};
    ORDER_RECORD m_ModifyRecord{};
    int m_nOpenSubCode = -1;
    // A right press opens its menu once the double-click time has passed without a second press:
    // an open menu would take the second click of the double click that submits.
    QTimer m_MenuTimer;
    QPoint m_MenuPoint;
    QString m_strPriceMemo;
    u8 m_bNoPriceMemo = 1;
    u8 m_bPriceMemoShown = 1;
    u32 m_bAwaitingInfo = 0;
    std::unique_ptr<COrderZORA> m_pOrder;
    u32 m_bOrderLoaded = 0;
    QString m_strClientAccount;
    QString m_strClientParticipant;
    u32 m_bFieldEnabled[kFieldCount] = {};
    int m_nAwaitedReply = 0;
    // The order, modification or cancellation sent last, until the window takes another task:
    // its mode (0 none), the order's number (none for an entry), and for an entry its contract
    // and side, by which the host's refusal of an entry is known.
    struct SentRequest {
        int mode = 0;
        double orderNumber = 0;
        QString symbol;
        QString series;
        int side = 0;
    } m_Sent;
    QString m_strHostRefusal;
    u16 m_nSettlementPeriods[3] = {};
    bool m_bLastKeyKeypad = false;
    bool m_bLastKeyShift = false;
    bool m_bLastKeyRightCtrl = false;
    // The quick cancellation's layout is shown (else the standard one).
    bool m_bQuickLayout = false;
};

void RegisterOrderWindowView();
