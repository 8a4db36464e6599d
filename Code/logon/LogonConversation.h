#pragma once
// The logon conversation of each market. Both markets run the same conversation with the host:
// sign-on (2300/2301, or a manager's dealer sign-on 2310/2311), system information (1600/1601),
// the security status step, the local-database update (7300 ... 7308, 7323, 7324, 7325), the
// closing list (1110/1111) and, once the logon window has finished, the order limits
// (5133/5134). LogonConversation carries it for one market; CLogonHelperCM (capital market)
// and CLogonHelperZORA (lending market) supply what differs: versions, the sign-on cipher, the
// security messages and the token ranges of the status step.
//
// The helper writes what the host sends into gApp.m_MarketSession[market] and the local
// database, posts every request to the market's interactive window and, when the logon ends
// (1111), tells the main frame and the broadcast windows. It runs in the logon window's thread.
#include "logon/CLogonHelper.h"
#include "logon/LogonLdbUpdate.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CKovaPlusDB;
class CMarketSession;
class LdbWriteGroup;

namespace kz::logon {

// How the conversation opens the market's databases in its own thread once the host has
// accepted the sign-on. By default the session's per-thread opens; tests install their own.
// Each returns 1 when the database is open afterwards.
struct LogonDatabaseOpener
{
    std::function<int(int market)> openCommon;
    std::function<int(int market)> openIndividual;
};
void SetLogonDatabaseOpener(LogonDatabaseOpener opener);

// Status text of a logon stopped because the local database could not be locked for the day's
// checks (another task holds it).
inline constexpr const char* kLdbBusyText = "Local Database is busy. Cannot logon now.";
// Status texts of a logon stopped because a database it needs could not be opened for writing;
// the box before names the file and the cause.
inline constexpr const char* kLdbDamagedText = "Local Database is damaged. Cannot logon now.";
inline constexpr const char* kLdbUnusableText = "Local Database cannot be used. Cannot logon now.";
// Status text of a lending-market sign-on reply that is too short or cannot be deciphered.
inline constexpr const char* kBadSignOnReplyText = "Invalid Sign On reply received - Call Support";
// The market status refusal.
inline constexpr const char* kMarketStatusChangingText = "Market Status is changing. Cannot logon for sometime.";
inline constexpr const char* kMarketStatusCaption = "KOVAPLUS MESSAGE";

} // namespace kz::logon

class LogonConversation : public CLogonHelper
{
public:
    static constexpr int kSignOnLength = 210;
    static constexpr int kSystemInfoLength = 210;
    static constexpr int kDealerSignOnLength = 210;
    static constexpr int kLdbUpdateRequestLength = 56;
    static constexpr int kListRequestLength = 38;
    static constexpr int kLimitsRequestLength = 48;
    // The report channel that the variant sign-on addresses.
    static constexpr int kReportChannelSlot = 4;

    ~LogonConversation() override;

    int Market() const { return m_nMarket; }

    int SendSignOn(const char* userId, const char* memberId, const char password[9],
                   const char newPassword[9]) override;
    int ProcessReply(uint8_t* reply, std::size_t length) override;
    void EndOfDelivery() override;
    int ProcessSignOnReply(uint8_t* reply, std::size_t length) override;
    int ProcessSystemInfoReply(uint8_t* reply, std::size_t length) override;
    void StoreSystemInfo(const uint8_t* reply, std::size_t length) override;
    int CheckMarketStatus(const uint8_t* reply, std::size_t length) override;
    std::unique_ptr<char[]> CopyTextBeforeDot(const char* text) override;
    void StoreSignOnReply(const uint8_t* reply, std::size_t length) override;
    int SendSystemInfoRequest() override;
    uint32_t ComputeLogonChecksum(const char* text) override;
    int SendUserDataRequest() override;
    int SendSignOnVariant(int variant, const char* dealerId) override;
    // A sign-on reply that reached the logon window some other way: handled as the sign-on reply.
    int ProcessUserTypeReply(uint8_t* reply, std::size_t length) override;

    // 1 when the last security status step failed: the 7300 request then asks for every security.
    uint32_t SecStatusFailed() const { return m_bSecStatusFailed; }

protected:
    // What differs between the markets' messages: the versions the requests carry and the codes
    // of the security records and security status records the logon delivers.
    struct MarketCodes
    {
        uint32_t signOnVersion;
        uint32_t systemInfoVersion;
        uint32_t dealerSignOnVersion;
        int16_t securityRecordCode;
        int16_t securityStatusCode;
    };
    LogonConversation(int market, const MarketCodes& codes);

    // What else differs between the markets.
    // Posts the finished 210-byte sign-on request (wiping it afterwards); 1 when posted.
    virtual int PostSignOn(std::vector<uint8_t>& request);
    // The sign-on reply in the capital market's plain layout; false when it cannot be read.
    virtual bool PlainSignOnReply(const uint8_t* reply, std::size_t length, std::vector<uint8_t>& plain);
    // The status of the market's token ranges from the first market status word; the result of
    // the last range decides m_bSecStatusFailed.
    virtual void RunSecurityStatusStep() = 0;

    CMarketSession& Session() const;
    CKovaPlusDB* Database() const;
    // Posts a request to the market's interactive window (wParam low word `value`), or to
    // another network window slot; 1 when posted.
    int PostRequest(const uint8_t* request, std::size_t length, int slot = -1, uint16_t value = 0) const;
    // The connection profile's local address of the market (setting "LocalAddress").
    std::string LocalAddress() const;

    uint32_t m_bSecStatusFailed = 0;

private:
    int HandleSignOnReply(uint8_t* reply, std::size_t length);
    int HandleDealerSignOnReply(const uint8_t* reply, std::size_t length);
    int OpenDatabases(bool individualOnly);
    // The end of a logon whose databases could not be opened: at once, with the status text,
    // and without the sign-on the host accepted.
    int EndWithoutDatabases();
    int SendLdbUpdateRequest();
    int HandleLdbUpdateEnd();
    int HandleLdbUpdateComplete();
    int HandleLogonComplete(const uint8_t* reply, std::size_t length);
    void StoreFlagsReply(const uint8_t* reply, std::size_t length);
    void StoreLimitsReply(const uint8_t* reply, std::size_t length);
    int RefuseShortReply();
    void ApplyAutoLockPeriod();
    // The write group of the local-database update, begun with its first record.
    LdbWriteGroup& UpdateGroup(CKovaPlusDB& db);
    // Writes one record of the local-database update inside the update's write group (nothing
    // without a database).
    void ApplyUpdateRecord(const std::function<void(CKovaPlusDB&)>& apply);
    void EndUpdateGroup();

    int m_nMarket;
    const MarketCodes m_codes;
    // The update's records, statuses and limits are committed in groups, not one by one; a
    // crash loses at most one group, whose records the next logon asks for again (their
    // update times are written with them).
    std::unique_ptr<LdbWriteGroup> m_updateGroup;
    // The instrument names the update's security records took, for as long as its group.
    kz::logon::InstrumentNames m_instrumentNames;
    // The newest update time of the market's stored securities when this conversation asked for
    // the update (the largest value before it has asked).
    uint32_t m_storedSecurityTime = UINT32_MAX;
};

// One conversation per market for the logon window: 0 capital market, 1 lending market; null for
// any other market.
std::unique_ptr<CLogonHelper> CreateLogonHelper(int market);
