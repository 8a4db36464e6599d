#pragma once
// The order limits page: a manager of the lending market reads and sets, per user of the member,
// the largest value and quantity of one order (or "Unlimited"), uploads them from a file, and
// sets the own market price protection percentage, which order entry applies. A dealer sees
// only the own limits. Registered as window type 52 while it exists.
#include "limits/CLimitsPage.h"
#include "limits/COrdLimMessages.h"
#include "session/CUtilBlocks.h"

#include <utility>
#include <vector>

// One user's limits as the page holds them.
struct ORDER_LIMITS_INFO
{
    double value = 0.0;    // hundredths of the currency unit; -1.0 unlimited
    double quantity = 0.0; // -1.0 unlimited
    uint32_t userId = 0;
    int16_t kind = 0;      // 1 unlimited, 2 limited
    int16_t valueMissing = 0;
    int16_t quantityMissing = 0;
};

class QTimer;

class COrdLim : public CLimitsPage
{
    Q_OBJECT
public:
    enum {
        IDC_MARKET = 1096, IDC_MARKET2 = 1097, IDC_USER = 1027, IDC_CHECK_LIMITS = 1178, IDC_VALUE = 1090,
        IDC_QUANTITY = 1091, IDC_UNLIMITED = 1092, IDC_MPP = 1093, IDC_SET = 1098, IDC_UPLOAD_FILE = 1094,
        IDC_BROWSE = 1179, IDC_UPLOAD = 1180
    };
    static constexpr int kMarket = 1;

    explicit COrdLim(QWidget* parent = nullptr);
    ~COrdLim() override;

    // 1 Set pressed, 2 an upload line waits.
    int State() const { return m_nPendingRequest; }
    int HeldRequests() const { return m_queue.GetCount(); }
    // The button Enter presses when no button has the focus.
    int DefaultButton() const { return m_nDefaultButton; }
    // The market price protection file of the lending market's user.
    static QString MPPFilePath();

protected:
    void OnCommand(int id) override;
    void OnHostReply(const uint8_t* message, std::size_t length) override;
    void OnLimitsReply(int16_t code, const uint8_t* message, std::size_t length) override;
    int SendUploadLine(const std::vector<std::string>& fields) override;
    bool IsAwaitedUploadReply(const uint8_t* message, std::size_t length) const override;
    void OnInvitation() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnMarketSelected();
    void ShowSessionLimits();
    void ShowLimits(double quantity, double value);
    void ShowLimitsReply(const COrdLimMessages::Limits& limits);
    ORDER_LIMITS_INFO GetLimitsFromDialog() const;
    bool SendUserListRequest();
    void SendLimitsInfoRequest(uint32_t userId);
    void OnCheckLimits();
    void ProcessReply(const uint8_t* message, std::size_t length);
    void OnSet();
    // 0 unchanged, 1 value missing, 2 quantity missing, 5 a value too long, 3 a change to send.
    int CheckOrderLimits() const;
    int SendOrderLimitsRequest();
    bool SaveMPPPercent(double percent);
    void EnableLimitControls(bool enable);
    void OnUnlimited();

    CPendingMsgQ m_queue;
    // Credit may come back while no window that the host's invitations reach is open: a held
    // query is offered again every half second until it has gone.
    QTimer* m_pDrainTimer = nullptr;
    bool m_bQueryOwnLimits = false;
    ORDER_LIMITS_INFO m_current;
    double m_dShownValue = 0.0;
    int m_nDefaultButton = IDC_CHECK_LIMITS;
    uint32_t m_lAwaitedUser = 0;
};
