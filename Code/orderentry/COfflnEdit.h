#pragma once
// The entry page of offline (basket) order entry: a lending-market order typed in, or one of the
// list's orders corrected. Accept runs the order window's validation on the form and hands the
// order back to the list page through the sheet; nothing is ever sent to the host from here.
#include "controls/CPropPageTemplate.h"
#include "hostmsg/OrderTradeTypes.h"
#include "orderentry/COrderMarketValues.h"
#include "core/ORDER_INIT_DATA.h"

#include <QString>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class CGEdit;

class COfflnEdit : public CPropPageTemplate {
public:
    // Gives an accepted order back: (order, list row or -1 for a new one).
    using OrderReturn = std::function<void(const ORDER_RECORD& order, int item)>;
    // Takes the user back to the list without an order.
    using ListReturn = std::function<void()>;

    explicit COfflnEdit(QWidget* parent = nullptr);
    ~COfflnEdit() override;

    void SetReturns(OrderReturn accepted, ListReturn exit);
    // The lending market's values the page validates with; the session's unless set (tests).
    void SetMarketValues(const COrderMarketValues& values) { m_Values = values; }

    // Sets the form up for `market`; a new order (item -1) starts empty, a modified one from `order`.
    void ShowOrder(const ORDER_RECORD* order, int item, int market);
    // The initial data of the order initiator (a security chosen elsewhere).
    void FillFromInitialData(const ORDER_INIT_DATA& data);
    // Accept (button 1, and Enter through the sheet).
    void OnOK();
    // Exit (button 1091).
    void OnCancel();

    // Account lookup in the client master: 1 a known account new to the page (its participant
    // in `participant`), 0 otherwise (`participant` then says why, or stays empty).
    int ValidateAccount(const QString& account, QString& participant, bool offerToAdd);

    QString Status() const;
    bool eventFilter(QObject* watched, QEvent* event) override;
    const ORDER_RECORD& Order() const { return m_Order; }
    bool IsNewOrder() const { return m_bNewOrder != 0; }

    // Field rules, run when the user changes a combo and by the set-up.
    void ApplyBookRule();
    void ApplyMfAonRule();
    void ApplyValidityRule();
    void ApplyProCliRule();

private:
    void SetUp();
    void BuildOrder();
    void SetStatus(const QString& text);
    void FocusField(int field);
    void OnGoodTillEdited(const QString& text);
    void OnTriggerEdited(const QString& text);
    void OnAccountEdited(const QString& text);
    void OnAccountLeft();
    QString BrokerId() const;
    COrderMarketValues Values() const;

    static int SelectByData(QComboBox* combo, int data);
    static int DataOf(const QComboBox* combo);

    QComboBox* m_pBook = nullptr;         // 1129
    QComboBox* m_pInstrument = nullptr;   // 1047
    QLineEdit* m_pSeries = nullptr;       // 1041
    QLineEdit* m_pStrike = nullptr;       // 1043
    QComboBox* m_pOptionType = nullptr;   // 1044
    QComboBox* m_pSide = nullptr;         // 1130
    QLineEdit* m_pOpenClose = nullptr;    // 1115
    QLineEdit* m_pCoverUncover = nullptr; // 1116
    QLineEdit* m_pQuantity = nullptr;     // 1119
    CGEdit* m_pPriceEdit = nullptr;       // 1121
    QComboBox* m_pValidity = nullptr;     // 1131
    QLineEdit* m_pGoodTill = nullptr;     // 1123
    QComboBox* m_pProCli = nullptr;       // 1132
    QComboBox* m_pAccount = nullptr;      // 1118
    QLineEdit* m_pParticipant = nullptr;  // 1048
    QLineEdit* m_pDisclosed = nullptr;    // 1125
    QLineEdit* m_pTrigger = nullptr;      // 1127
    QComboBox* m_pMfAon = nullptr;        // 1133
    QLineEdit* m_pMfAonQty = nullptr;     // 1128
    QLineEdit* m_pRemark = nullptr;       // 1124
    QPushButton* m_pAccept = nullptr;     // 1
    QPushButton* m_pExit = nullptr;       // 1091
    QLabel* m_pStatus = nullptr;          // 1035

    QString m_strLastAccount;
    int m_bNewOrder = 0;
    int m_nMarket = 1;
    int m_nItem = -1;
    ORDER_RECORD m_Order{};
    QString m_strGoodTillBefore;
    QString m_strTriggerBefore;
    bool m_bFiltering = false;
    std::optional<COrderMarketValues> m_Values;
    OrderReturn m_Accepted;
    ListReturn m_Exit;
};
