#include "logon/CLogonHelperZORA.h"

#include "logon/LogonCipher.h"

#include "hostcomm/HostMessage.h"
#include "hostcomm/TransactionCodes.h"
#include "localdb/CKovaPlusDB.h"
#include "session/CAppSession.h"

#include <algorithm>
#include <cstring>
#include <string.h>

// "013300": the lending market's release 1.33.0; the dealer sign-on sends it with three digits
// for the last part ("0133000").
CLogonHelperZORA::CLogonHelperZORA()
    : LogonConversation(1, {.signOnVersion = 13300, .systemInfoVersion = 13300, .dealerSignOnVersion = 133000,
                            .securityRecordCode = TC_LDB_UPDATE_7305, .securityStatusCode = TC_LDB_UPDATE_7320})
{
}

int CLogonHelperZORA::PostSignOn(std::vector<uint8_t>& request)
{
    // The header goes as built, with the length of what is posted; the body travels enciphered:
    // bytes 38 to 209 and four zero bytes, eleven whole blocks.
    uint8_t posted[kPostedSignOnLength] = {};
    std::memcpy(posted, request.data(), hostmsg::kHeaderSize);
    hostmsg::SetMessageLength(posted, kPostedSignOnLength);
    uint8_t plain[kEncipheredBodyLength] = {};
    std::memcpy(plain, request.data() + hostmsg::kHeaderSize,
                std::min<std::size_t>(request.size() - hostmsg::kHeaderSize, sizeof plain));
    explicit_bzero(request.data(), request.size());

    char key[kz::logon::kKeyTextSize] = {};
    BuildSignOnCipherKey(key);
    int outLength = kEncipheredBodyLength;
    int pad = 0;
    const int32_t enciphered =
        EncryptBlocksAes256(plain, kEncipheredBodyLength, posted + hostmsg::kHeaderSize, &outLength, &pad, key);
    explicit_bzero(plain, sizeof plain);
    explicit_bzero(key, sizeof key);
    if (enciphered != 0)
        return 0;
    return PostRequest(posted, sizeof posted);
}

bool CLogonHelperZORA::PlainSignOnReply(const uint8_t* reply, std::size_t length, std::vector<uint8_t>& plain)
{
    // A reply too short for its layout, or one that cannot be deciphered, is never read as if
    // its cipher bytes were fields.
    return kz::logon::DecipherSignOnReply(reply, length, plain) == kz::logon::SignOnReplyDecipher::Ok;
}

void CLogonHelperZORA::RunSecurityStatusStep()
{
    CKovaPlusDB* db = Database();
    if (!db) {
        m_bSecStatusFailed = 1;
        return;
    }
    const int16_t r = db->UpdateSecStatus(Session().m_nMarketStatus[0], Market(), 150001, 2147483647);
    m_bSecStatusFailed = r != 0 ? 1 : 0;
}
