/*
 * Sets up the capital market's logon conversation as market 0, with its request versions and
 * security message codes, and runs its security status step, which applies the session's market
 * status to three token ranges of the local database.
 */
#include "logon/CLogonHelperCM.h"

#include "hostcomm/TransactionCodes.h"
#include "localdb/CKovaPlusDB.h"
#include "session/CAppSession.h"

#include <utility>

CLogonHelperCM::CLogonHelperCM()
    : LogonConversation(0, {.signOnVersion = 90900, .systemInfoVersion = 10000, .dealerSignOnVersion = 90900,
                            .securityRecordCode = TC_LOGON_18720, .securityStatusCode = TC_LOGON_18130})
{
}

void CLogonHelperCM::RunSecurityStatusStep()
{
    CKovaPlusDB* db = Database();
    // Without a database the step counts as failed and no range is updated.
    if (!db) {
        m_bSecStatusFailed = 1;
        return;
    }
    const int16_t status = Session().m_nMarketStatus[0];
    int16_t r = 0;
    static constexpr std::pair<int32_t, int32_t> kRanges[] = {{0, 26000}, {27000, 32000}, {750001, 999999}};
    // Each pass reassigns r, so the flag below follows the result for the range 750001 to 999999.
    for (const auto& [first, end] : kRanges)
        r = db->UpdateSecStatus(status, Market(), first, end);
    m_bSecStatusFailed = r != 0 ? 1 : 0;
}
