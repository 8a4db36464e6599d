#include "logon/CLogonHelper.h"

#include "core/CoreStrings.h"
#include "core/HostTextRefusals.h"
#include "hostcomm/HostMessage.h"

#include <cstring>

namespace {

// Texts of the progress ids, for a string table that does not carry them.
const char* BuiltInText(int id)
{
    switch (id) {
    case CLogonHelper::kIdsLdbUpdateComplete: return "Local Database Updation Complete";
    case CLogonHelper::kIdsUpdatingLdb: return "Updating Local Database...";
    case CLogonHelper::kIdsUpdatingSecStatus: return "Updating Security Status...";
    default: return "";
    }
}

constexpr int kDotSearchChars = 78;
constexpr int kDotTextSize = 129;

} // namespace

CLogonHelper::CLogonHelper() = default;
CLogonHelper::~CLogonHelper() = default;

int CLogonHelper::SendSignOn(const char*, const char*, const char*, const char*) { return 1; }
int CLogonHelper::ProcessReply(uint8_t*, std::size_t) { return 1; }
int CLogonHelper::ProcessSignOnReply(uint8_t*, std::size_t) { return 1; }
int CLogonHelper::ProcessSystemInfoReply(uint8_t*, std::size_t) { return 1; }
void CLogonHelper::StoreSystemInfo(const uint8_t*, std::size_t) {}
int CLogonHelper::CheckMarketStatus(const uint8_t*, std::size_t) { return 1; }
std::unique_ptr<char[]> CLogonHelper::CopyTextBeforeDot(const char*) { return nullptr; }
void CLogonHelper::StoreSignOnReply(const uint8_t*, std::size_t) {}
int CLogonHelper::SendSystemInfoRequest() { return 1; }
int CLogonHelper::ReservedLogonOpA() { return 1; }
int CLogonHelper::ReservedLogonOpB() { return 1; }
uint32_t CLogonHelper::ComputeLogonChecksum(const char*) { return 0; }

void CLogonHelper::BuildCrcTable()
{
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        m_dwCrcTable[i] = c;
    }
}

uint32_t CLogonHelper::ComputeCrc(std::size_t length, uint32_t seed, const uint8_t* bytes) const
{
    uint32_t c = seed;
    if (!bytes)
        return c;
    for (std::size_t i = 0; i < length; ++i)
        c = (c >> 8) ^ m_dwCrcTable[(bytes[i] ^ c) & 0xFF];
    return c;
}

std::unique_ptr<char[]> CLogonHelper::TextBeforeFirstDot(const char* text)
{
    if (!text)
        return nullptr;
    // The text may be a fixed-width host field without a terminating zero: look no further than
    // the characters searched.
    int dot = -1;
    for (int i = 0; i < kDotSearchChars && text[i] != '\0'; ++i) {
        if (text[i] == '.') {
            dot = i;
            break;
        }
    }
    if (dot < 0)
        return nullptr;
    auto out = std::make_unique<char[]>(kDotTextSize);
    std::memset(out.get(), ' ', kDotTextSize - 1);
    std::memcpy(out.get(), text, static_cast<std::size_t>(dot));
    out[dot] = ' ';
    out[dot + 1] = '\0';
    return out;
}

void CLogonHelper::BeginReply()
{
    m_strStatusText.clear();
    m_pszStatusText = nullptr;
    m_nStatusCode = 0;
}

int CLogonHelper::TakeReplyError(const uint8_t* reply, std::size_t length)
{
    if (!reply || length < static_cast<std::size_t>(hostmsg::kHeaderSize))
        return -1;
    const int16_t code = hostmsg::GetErrorCode(reply);
    if (code == 0)
        return -1;
    m_nStatusCode = code;
    // The text field is fixed-width and need not end in a zero; a short reply may not carry all
    // of it. Keep a copy so the text outlives the reply's data block.
    const bool carried = length > static_cast<std::size_t>(kReplyErrorTextOffset) && reply[kReplyErrorTextOffset] != 0;
    std::string text = hosttext::ReplyText(reply, length, kReplyErrorTextOffset, kReplyErrorTextLength,
                                           "logon reply " + std::to_string(hostmsg::GetTransactionCode(reply)) +
                                               " error text");
    // A text the screen must not show still ends the logon: the user is told the host's error.
    if (carried && text.empty())
        text = RefusedErrorText(code);
    SetStatusText(text);
    return 0;
}

std::string CLogonHelper::RefusedErrorText(int code)
{
    return "The host refused the logon with error " + std::to_string(code) + ". Its text could not be shown.";
}

int CLogonHelper::FailCommunications()
{
    m_nStatusCode = kStatusCommFailed;
    SetStatusText(kCommFailedText);
    return 0;
}

void CLogonHelper::SetProgressText(int stringId)
{
    std::string text = KzLoadString(stringId);
    if (text.empty())
        text = BuiltInText(stringId);
    SetStatusText(text);
}

void CLogonHelper::SetStatusText(const std::string& text)
{
    m_strStatusText = text;
    m_pszStatusText = m_strStatusText.c_str();
}
