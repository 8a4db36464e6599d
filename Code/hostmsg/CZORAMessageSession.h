#pragma once
// The lending market's session words that the message handlers read and write. The session
// record grows with the logon work; where a field is not part of it yet, a process-wide word of
// the same meaning stands in, so the handlers compile and behave the same either way.
#include "session/CMarketSession.h"

#include <atomic>
#include <cstring>

namespace zora {

struct SessionStandIns {
    u16 marketStatus[4] = {};
    char brokerStatus = 'A';
    double quantityLimit = 0.0;
    double valueLimit = 0.0;
    u32 indexOrders = 0;
    u32 limitTrading = 0;
};

inline SessionStandIns& StandIns()
{
    static SessionStandIns words;
    return words;
}

template <class S>
auto& MarketStatus(S& s)
{
    if constexpr (requires { s.m_nMarketStatus[0]; })
        return s.m_nMarketStatus;
    else
        return StandIns().marketStatus;
}

template <class S>
auto& BrokerStatus(S& s)
{
    if constexpr (requires { s.m_chBrokerStatus; })
        return s.m_chBrokerStatus;
    else
        return StandIns().brokerStatus;
}

template <class S>
long long SignOnUserId(const S& s)
{
    if constexpr (requires { s.m_lSignOnUserId; })
        return static_cast<long long>(s.m_lSignOnUserId);
    else
        return static_cast<long long>(s.m_lUserId);
}

template <class S>
int BranchId(const S& s)
{
    if constexpr (requires { s.m_nBranchId; })
        return static_cast<int>(s.m_nBranchId);
    else
        return 0;
}

// Up to `max` characters of the user's name, NUL-terminated (`out` holds max + 1).
template <class S>
void CopyUserName(const S& s, char* out, std::size_t max)
{
    const char* name = nullptr;
    std::size_t width = 0;
    if constexpr (requires { s.m_szUserName[0]; }) {
        name = s.m_szUserName;
        width = sizeof s.m_szUserName;
    } else {
        name = s.m_szTraderName;
        width = sizeof s.m_szTraderName;
    }
    const std::size_t n = ::strnlen(name, width < max ? width : max);
    std::memcpy(out, name, n);
    out[n] = 0;
}

template <class S>
int Streams(const S& s)
{
    if constexpr (requires { s.m_nStreams; })
        return static_cast<int>(s.m_nStreams);
    else
        return 1;
}

template <class S>
long long MsgAreaStart(const S& s)
{
    if constexpr (requires { s.m_llMsgAreaStart; })
        return static_cast<long long>(s.m_llMsgAreaStart);
    else
        return 0;
}

// The order limits a corporate manager set for the user: quantity and value per order.
template <class S>
void SetOrderLimits(S& s, double quantity, double value)
{
    if constexpr (requires { s.m_dReply5134.dMaxQuantity; s.m_dReply5134.dMaxValue; }) {
        s.m_dReply5134.dMaxQuantity = quantity;
        s.m_dReply5134.dMaxValue = value;
    } else {
        StandIns().quantityLimit = quantity;
        StandIns().valueLimit = value;
    }
}

template <class S>
void SetTradingFlags(S& s, u32 limitTrading, u32 indexOrders)
{
    // The order limits carry the index-orders flag first, then the limit-trading flag.
    if constexpr (requires { s.SetLimitFlags(indexOrders, limitTrading); }) {
        s.SetLimitFlags(indexOrders, limitTrading);
    } else {
        StandIns().limitTrading = limitTrading;
        StandIns().indexOrders = indexOrders;
    }
}

} // namespace zora
