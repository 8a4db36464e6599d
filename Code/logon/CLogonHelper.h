#pragma once
// CLogonHelper: the logon conversation of one market with the trading host, as an abstract
// base. Each market's conversation derives from it; the logon window owns one of each, hands
// every logon reply to ProcessReply and reads the outcome through the status accessors.
//
// The helper keeps no position in the conversation: each reply is handled by its transaction
// code. Between replies it holds only the status (code and text) of the last reply, the dealer
// id of a manager's dealer sign-on and the checksum table.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class CLogonHelper
{
public:
    // String-table ids of the progress texts.
    static constexpr int kIdsLdbUpdateComplete = 180;   // "Local Database Updation Complete"
    static constexpr int kIdsUpdatingLdb = 181;         // "Updating Local Database..."
    static constexpr int kIdsUpdatingSecStatus = 8592;  // "Updating Security Status..."
    // Status code of a step that could not post its next request.
    static constexpr int16_t kStatusCommFailed = -1;    // 0xFFFF
    static constexpr const char* kCommFailedText = "Communications has failed - Call Support";
    // Where a reply carries its error text, and how long that field is.
    static constexpr int kReplyErrorTextOffset = 50;
    static constexpr int kReplyErrorTextLength = 128;
    // The status text of an error reply whose own text holds what no host text carries (the
    // window shows the part before its first full stop).
    static std::string RefusedErrorText(int code);

    CLogonHelper();
    virtual ~CLogonHelper();
    CLogonHelper(const CLogonHelper&) = delete;
    CLogonHelper& operator=(const CLogonHelper&) = delete;

    // 1 when the sign-on was posted, 0 when not.
    virtual int SendSignOn(const char* userId, const char* memberId, const char password[9],
                           const char newPassword[9]);
    // A reply of the logon conversation (header in processor order, length bytes): 1 when the
    // conversation goes on, 0 when it stopped (the status tells why).
    virtual int ProcessReply(uint8_t* reply, std::size_t length);
    // No further reply has arrived for now: the database writes of the replies so far are
    // committed.
    virtual void EndOfDelivery() {}
    virtual int ProcessSignOnReply(uint8_t* reply, std::size_t length);
    virtual int ProcessSystemInfoReply(uint8_t* reply, std::size_t length);
    virtual void StoreSystemInfo(const uint8_t* reply, std::size_t length);
    virtual int CheckMarketStatus(const uint8_t* reply, std::size_t length);
    // The part of a status text the logon window shows, or null to show nothing.
    virtual std::unique_ptr<char[]> CopyTextBeforeDot(const char* text);
    virtual void StoreSignOnReply(const uint8_t* reply, std::size_t length);
    virtual int SendSystemInfoRequest();
    virtual int ReservedLogonOpA();
    virtual int ReservedLogonOpB();
    // Checksum of the system information request over a zero-terminated text.
    virtual uint32_t ComputeLogonChecksum(const char* text);

    // Fills the checksum table: the reflected CRC-32 table of polynomial 0xEDB88320.
    void BuildCrcTable();
    // Running checksum from seed over length bytes, without initial or final inversion. Uses the
    // table as BuildCrcTable left it.
    uint32_t ComputeCrc(std::size_t length, uint32_t seed, const uint8_t* bytes) const;
    const uint32_t* CrcTable() const { return m_dwCrcTable; }

    virtual int SendUserDataRequest() = 0;
    virtual int SendSignOnVariant(int variant, const char* dealerId) = 0;
    virtual int ProcessUserTypeReply(uint8_t* reply, std::size_t length) = 0;

    int16_t GetStatusCode() const { return m_nStatusCode; }
    // Valid until the next reply is handled; null when there is nothing to show.
    const char* GetStatusText() const { return m_pszStatusText; }
    // Forgets the status text without changing the code.
    void ClearStatusText() { m_pszStatusText = nullptr; }
    // 1 when the last reply carried an error code from the host.
    int HasStatus() const { return m_nStatusCode > 0 ? 1 : 0; }

protected:
    // The text before the first full stop among the first 78 characters, followed by one blank;
    // null when there is none. The conversations' CopyTextBeforeDot returns this.
    static std::unique_ptr<char[]> TextBeforeFirstDot(const char* text);

    // Start of every reply: no status.
    void BeginReply();
    // The reply carries an error code (header offset 10): take it and its error text as the
    // status; returns 0 (the step ends). Returns -1, and changes nothing, for a reply without
    // an error code.
    int TakeReplyError(const uint8_t* reply, std::size_t length);
    // A step could not post its next request; returns 0.
    int FailCommunications();
    // A step announces progress with a string-table text.
    void SetProgressText(int stringId);
    void SetStatusText(const std::string& text);

    int16_t m_nStatusCode = 0;
    const char* m_pszStatusText = nullptr;
    uint32_t m_dwCrcTable[256] = {};
    std::string m_strDealerId;

private:
    // Storage of the status text; m_pszStatusText points into it when set.
    std::string m_strStatusText;
};
