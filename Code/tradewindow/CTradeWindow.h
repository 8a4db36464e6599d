#pragma once
// The trade window (kind 22): one trade of the lending market for modification or cancellation.
// It first asks for a trade number, loads the trade through a trade object, lets the user change
// the quantity or an own leg's participant, checks, asks for confirmation (right Ctrl) and sends.
// Acknowledgments of the host fill the status line.
#include "hostmsg/OrderTradeTypes.h"
#include "core/ORDER_INIT_DATA.h"
#include "core/ColourRecords.h"
#include "shell/CMDIChildView.h"

#include <memory>
#include <string>

class CTrade;

class CTradeWindow : public CMDIChildView, public IColourWindow {
    Q_OBJECT
public:
    static constexpr int kWindowType = 22;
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
    void Submit() override;
    void CloseTask() override;
    int GetWindowId() override;
    void GetDefaultPlacement() override;
    void OnKeyDown(const KzKeyDescription& key) override;

    // Keys pressed in the previous-trades window's grid while this window is open: the key and,
    // for navigation keys, the trade number of the grid's new row.
    int OnTradeAction(int key, long tradeNumber);

    int Stage() const { return m_nStage; }
    bool TradeLoaded() const { return m_bTradeLoaded != 0; }
    QString FieldText(int field) const;
    void SetFieldText(int field, const QString& text);
    QString StaticText(int slot) const;
    bool IsFieldEnabled(int field) const;

private:
    LRESULT OnOpenTask(WPARAM wParam, LPARAM lParam);
    LRESULT OnDataBlock(WPARAM wParam, LPARAM lParam);
    void OpenTask(int mode, const unsigned char* data, std::size_t size);
    void OpenTradeNumberForm();
    void LoadTrade();
    void ShowTrade(bool modification);
    void ShowTradeRecord();
    void ReadTradeForm();
    void ValidateModification();
    void PrepareCancellation();
    void SendTrade();
    void ReturnToEditing();
    void ShowStage();
    void ShowMessageLine(const QString& text, int errorField);
    int FocusErrorField(int errorField);
    void HandleReply(const unsigned char* data, std::size_t size);
    void ShowField(int field, bool show);
    void EnableField(int field, bool enable);
    void SetStatic(int slot, const QString& text, bool show);
    int Action() const;
    // The form in the buy colours, the message line in the error line colours.
    void ApplyColours();

    COLOR_TRADE m_Colours{KzRgb(6, 6, 152),     KzRgb(255, 255, 255), KzRgb(178, 45, 4),
                          KzRgb(255, 255, 255), KzRgb(255, 255, 255), KzRgb(255, 0, 0)};
    int m_nStage = 0;
    int m_bTradeLoaded = 0;
    std::unique_ptr<CTrade> m_pTrade;
    std::unique_ptr<ORDER_RECORD> m_pTradeRecord;
    std::unique_ptr<ORDER_INIT_DATA> m_pInitData;
    bool m_bWasEnabled[FieldCount] = {};
    QString m_strReply;
};

void InstallTradeWindow();
