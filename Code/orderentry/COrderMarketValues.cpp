#include "orderentry/COrderMarketValues.h"

#include "session/CMarketSession.h"
#include "session/CAppSession.h"
#include "localdb/CKovaPlusDB.h"

#include <cstring>

COrderMarketValues COrderMarketValues::FromSession(const CMarketSession& s)
{
    COrderMarketValues v;
    v.bLoggedOn = s.m_bLoggedOn != 0;
    v.nManagerType = s.m_nManagerType;
    v.nUserType = s.m_nUserType;
    v.cMemberStatus = s.m_chBrokerStatus;
    for (int i = 0; i < 4; ++i) {
        v.wMarketAllowed[i] = s.m_wMarketTypeAllowed[i];
        v.nMarketStatus[i] = s.m_nMarketStatus[i];
    }
    v.dMaxQuantity = s.m_dReply5134.dMaxQuantity;
    v.dMaxValue = s.m_dReply5134.dMaxValue;
    std::memcpy(v.szBrokerId, s.m_szBrokerId, sizeof v.szBrokerId);
    v.szBrokerId[sizeof v.szBrokerId - 1] = 0;
    std::memcpy(v.wSystemParams, s.m_wSystemParams, sizeof v.wSystemParams);
    v.dMPPPercent = s.m_dMPPPercent;
    if (s.m_chInfoCode >= '0' && s.m_chInfoCode <= '3')
        v.cAonMfAllowed = s.m_chInfoCode;
    // The logon says whether the exchange debars any client; only then are accounts checked.
    v.bDebarredClientsExist = gApp.m_bDebarredClientsPresent != 0;
    // A market order is judged at the last price the broadcasts left in the local database.
    v.referencePrice = [](i32 token, i32& hundredths) {
        CKovaPlusDB* db = GetKovaPlusDB();
        ldb_market_info info{};
        if (!db || db->GetMarketInfo(token, &info) != 0 || info.last_traded_price <= 0)
            return false;
        hundredths = info.last_traded_price;
        return true;
    };
    return v;
}
