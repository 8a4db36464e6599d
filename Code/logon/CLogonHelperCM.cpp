#include "logon/CLogonHelperCM.h"

#include "localdb/CKovaPlusDB.h"
#include "session/CAppSession.h"

#include <utility>

CLogonHelperCM::CLogonHelperCM() : LogonConversation(0) {}

uint32_t CLogonHelperCM::SignOnVersion() const { return 90900; }
uint32_t CLogonHelperCM::SystemInfoVersion() const { return 10000; }
uint32_t CLogonHelperCM::DealerSignOnVersion() const { return 90900; }

void CLogonHelperCM::RunSecurityStatusStep()
{
    CKovaPlusDB* db = Database();
    if (!db) {
        m_bSecStatusFailed = 1;
        return;
    }
    const int16_t status = Session().m_nMarketStatus[0];
    int16_t r = 0;
    static constexpr std::pair<int32_t, int32_t> kRanges[] = {{0, 26000}, {27000, 32000}, {750001, 999999}};
    for (const auto& [first, end] : kRanges)
        r = db->UpdateSecStatus(status, Market(), first, end);
    m_bSecStatusFailed = r != 0 ? 1 : 0;
}
