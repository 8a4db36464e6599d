#pragma once
// The trade window (kind 22): one trade of the lending market for modification or cancellation.
// It first asks for a trade number, loads the trade through a trade object, lets the user change
// the quantity or an own leg's participant, checks, asks for confirmation (right Ctrl) and sends.
// Acknowledgments of the host fill the status line. The window is a strip across the screen
// directly above the message window.
#include "core/WindowTypes.h"
#include "hostmsg/OrderTradeTypes.h"
#include "core/ORDER_INIT_DATA.h"
#include "core/ColourRecords.h"
#include "shell/CMDIChildView.h"

#include <QRect>

#include <deque>
#include <memory>
#include <string>

class CTrade;
class QMenu;

class CTradeWindow : public CMDIChildView, public IColourWindow {
    Q_OBJECT
public:
    static constexpr int kWindowType = WindowType::TradeWindow;
    // Keypad "/": the focused field takes its default text again.
    static constexpr UINT kResetFieldCommand = 32810;
    enum Command { CmdSysConfig = 51, CmdCaption = 52 };
    enum Field {
        FMarket = 0, FTradeNumber, FBorrowLabel, FBorrowMember, FBook, FBorrowOption1, FBorrowOption2,
        FInstrument, FSymbol, FSeries, FExpiry, FStrike, FOptionType, FQuantity, FPrice, FBorrowAccount,
        FBorrowParticipant, FLendLabel, FLendMember, FLendOption1, FLendOption2, FLendAccount,
        FLendParticipant, FieldCount
    };
    enum Static { STitle = 0, SMarketCaption, STradeNumberCaption, SStatusLeft, SStatusRight, SMessage, SMarker,
                  StaticCount };

    CTradeWindow();
    ~CTradeWindow() override;

    void* ColourBlock() override { return &m_Colours; }
    const COLOR_TRADE& Colours() const { return m_Colours; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT OnControlNotify(WPARAM wParam, NMHDR* pHdr) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void Submit() override;
    void CloseTask() override;
    void Validate(UINT controlId) override;
    int GetWindowId() override;
    void GetDefaultPlacement() override;
    BOOL GetOrderRecord(ORDER_INIT_DATA* record) override;
    void OnKeyDown(const KzKeyDescription& key) override;

    // Keys pressed in the previous-trades window's grid while this window is open: the key and,
    // for navigation keys, the trade number of the grid's new row.
    int OnTradeAction(int key, long tradeNumber);

    // A field's notification as its key arrived: `keypad` for a key of the numeric keypad,
    // `shift` and `rightCtrl` for the keys held with it.
    int OnFieldNotify(int field, UINT code, bool keypad, bool shift, bool rightCtrl);
    // The focused field (or `field`) takes its default text again.
    void ResetField(int field);
    void OnResetFieldCommand();

    // Ctrl+Down in a leg's account or participant field: the lending market's client list; the
    // client chosen comes back as WM_CLIENT_SELECTED and fills that leg's account and participant.
    void OpenClientList(int field);
    // Before the confirmation: each shown leg's account that the client master lacks is offered
    // to it, when the order-entry defaults ask for the client check; Yes runs the client master
    // on that account. The trade goes on either way.
    void OfferMissingAccounts();

    // The right-button menu (the caller owns it) and its commands.
    QMenu* BuildContextMenu();
    void OnMenuCommand(int command);

    // Where the strip stands: across the screen directly above the first message window, in
    // screen coordinates; `captionHeight` is added above the strip when the frame has a caption.
    static QRect StripRect(int screenWidth, const QRect* messageWindow, int captionHeight);
    // The base-frame rectangle of an edit slot and of a static slot at `factor`.
    static QRect FieldRect(int field, float factor);
    static QRect StaticRect(int slot, float factor);

    int Stage() const { return m_nStage; }
    bool TradeLoaded() const { return m_bTradeLoaded != 0; }
    const ORDER_RECORD* TradeRecord() const { return m_pTradeRecord.get(); }
    QString FieldText(int field) const;
    void SetFieldText(int field, const QString& text);
    QString StaticText(int slot) const;
    bool IsFieldEnabled(int field) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    struct NotedKey {
        int vk;
        bool keypad;
        bool shift;
        bool rightCtrl;
    };
    LRESULT OnOpenTask(WPARAM wParam, LPARAM lParam);
    void OnClientSelected(WPARAM wParam, LPARAM lParam);
    LRESULT OnDataBlock(WPARAM wParam, LPARAM lParam);
    void PlaceStrip();
    void OpenTask(int mode, const unsigned char* data, std::size_t size);
    void OpenTradeNumberForm();
    void LoadTrade();
    void ShowTrade(bool modification);
    void ShowTradeRecord();
    void ReadTradeForm();
    void FillMarketList(int field);
    void FillParticipantList(int field);
    void ClearOptionField(int field);
    void ShowLendingSeriesFields();
    QString TradingMemberId() const;
    void ValidateModification();
    void PrepareCancellation();
    void SendTrade();
    void ReturnToEditing();
    void ShowStage();
    void ShowMessageLine(const QString& text, int errorField);
    bool FocusErrorField(int errorField);
    void FocusAndSelect(int field);
    bool MoveByTable(int field, bool backwards);
    void HandleReply(const unsigned char* data, std::size_t size);
    void ShowField(int field, bool show);
    void EnableField(int field, bool enable);
    void SetStatic(int slot, const QString& text, bool show);
    int Action() const;
    // The window's own colours: the main colours, the lend row and the message line.
    void ApplyColours();
    void ColourField(int field);

    COLOR_TRADE m_Colours{KzRgb(6, 6, 152),     KzRgb(255, 255, 255), KzRgb(178, 45, 4),
                          KzRgb(255, 255, 255), KzRgb(255, 255, 255), KzRgb(255, 0, 0)};
    int m_nStage = 0;
    int m_bTradeLoaded = 0;
    std::unique_ptr<CTrade> m_pTrade;
    std::unique_ptr<ORDER_RECORD> m_pTradeRecord;
    std::unique_ptr<ORDER_INIT_DATA> m_pInitData;
    bool m_bWasEnabled[FieldCount] = {};
    QString m_strReply;
    // Key presses of the fields, in order: their notifications arrive later and without the
    // key's place on the keyboard.
    std::deque<NotedKey> m_NotedKeys;
    // The account field whose leg the client list fills, -1 when the list was not opened here.
    int m_nClientTarget = -1;
};

void InstallTradeWindow();
