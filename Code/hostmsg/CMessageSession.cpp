/*
 * Gives the host message handlers one way to read and change a market session, reach the local
 * database and post to the network window. The field templates use requires-expressions: when the
 * session type has the member they use it, and otherwise they return a default (zero, an empty
 * name, one stream) or do nothing. The msgsession functions wrap those templates, check
 * market-status indexes, and store parsed host replies through gApp.m_pDB. The order-processing
 * callbacks are kept in one function-local set; a call whose callback is empty does nothing.
 */
#include "hostmsg/CMessageSession.h"

#include "platform/KzMessageBox.h"
#include "core/ByteReader.h"
#include "core/ByteWriter.h"
#include "localdb/CKovaPlusDB.h"
#include "localdb/ldb_records_master.h"
#include "localdb/ldb_records_orders.h"
#include "session/CAppSession.h"
#include "session/CUtility.h"

#include <cstring>
#include <vector>

namespace {

template <class S> u32 SignOnUserIdOf(const S& s)
{
    // Sessions with no separate sign-on id give their plain user id instead.
    if constexpr (requires { s.m_lSignOnUserId; })
        return s.m_lSignOnUserId;
    else
        return s.m_lUserId;
}

template <class S> i16 BranchIdOf(const S& s)
{
    if constexpr (requires { s.m_nBranchId; })
        return s.m_nBranchId;
    else
        return 0;
}

template <class S> void CopyUserNameOf(const S& s, char* out, size_t width)
{
    if constexpr (requires { s.m_szUserName; }) {
        // Copies at most width bytes and then writes the terminator at out[n], so out needs width
        // + 1 bytes. For example, width 8 and a 20-byte name copy 8 bytes and set out[8] to zero.
        const size_t n = std::min(width, sizeof s.m_szUserName);
        std::memcpy(out, s.m_szUserName, n);
        out[n] = '\0';
    } else {
        out[0] = '\0';
    }
}

template <class S> void SetBrokerStatusOf(S& s, char status)
{
    if constexpr (requires { s.m_chBrokerStatus; })
        s.m_chBrokerStatus = status;
}

template <class S> char GetBrokerStatusOf(const S& s)
{
    if constexpr (requires { s.m_chBrokerStatus; })
        return s.m_chBrokerStatus;
    else
        return 0;
}

template <class S> void SetMarketStatusOf(S& s, int index, i16 value)
{
    if constexpr (requires { s.m_nMarketStatus[0]; })
        s.m_nMarketStatus[index] = value;
}

template <class S> i16 GetMarketStatusOf(const S& s, int index)
{
    if constexpr (requires { s.m_nMarketStatus[0]; })
        return s.m_nMarketStatus[index];
    else
        return 0;
}

template <class S> u16 StreamsOf(const S& s)
{
    // A session type with no stream count counts as one stream.
    if constexpr (requires { s.m_nStreams; })
        return s.m_nStreams;
    else
        return 1;
}

template <class S> void MsgAreaStartOf(const S& s, unsigned char out[8])
{
    if constexpr (requires { s.m_llMsgAreaStart; }) {
        // Kept as one 8-byte quantity in processor order; the header carries it most
        // significant byte first.
        const u64 value = static_cast<u64>(s.m_llMsgAreaStart);
        // Byte i takes bits 56 - 8i and up, so 0x0102030405060708 gives out bytes 01 02 03 04 05
        // 06 07 08.
        for (int i = 0; i < 8; ++i)
            out[i] = static_cast<unsigned char>(value >> (56 - 8 * i));
    } else {
        std::memset(out, 0, 8);
    }
}

msgsession::OrderProcessingHooks& Hooks()
{
    // Built on first use and shared by every caller; SetOrderProcessingHooks replaces the whole
    // set at once.
    static msgsession::OrderProcessingHooks hooks;
    return hooks;
}

} // namespace

namespace msgsession {

u32 SignOnUserId(const CMarketSession& session) { return SignOnUserIdOf(session); }
i16 BranchId(const CMarketSession& session) { return BranchIdOf(session); }
void CopyUserName(const CMarketSession& session, char* out, size_t width) { CopyUserNameOf(session, out, width); }
void SetBrokerStatus(CMarketSession& session, char status) { SetBrokerStatusOf(session, status); }
char GetBrokerStatus(const CMarketSession& session) { return GetBrokerStatusOf(session); }
void GetLimitFlags(const CMarketSession& session, u32* indexOrders, u32* limitTrading)
{
    session.GetLimitFlags(indexOrders, limitTrading);
}
void SetMarketStatus(CMarketSession& session, int index, i16 value)
{
    // Only indexes 0 to 3 are kept; any other index is ignored here and reads as 0 in
    // GetMarketStatus.
    if (index >= 0 && index < 4)
        SetMarketStatusOf(session, index, value);
}
i16 GetMarketStatus(const CMarketSession& session, int index)
{
    return index >= 0 && index < 4 ? GetMarketStatusOf(session, index) : 0;
}
void SetMarketStatusOfType(CMarketSession& session, u16 marketType, i16 value)
{
    // Types 1 to 4 map to indexes 0 to 3, so type 3 sets index 2. Type 5 sets all four, and any
    // other type changes nothing.
    if (marketType >= 1 && marketType <= 4) {
        SetMarketStatus(session, marketType - 1, value);
    } else if (marketType == 5) {
        for (int i = 0; i < 4; ++i)
            SetMarketStatus(session, i, value);
    }
}
void SetLimitFlags(CMarketSession& session, u32 indexOrders, u32 limitTrading)
{
    session.SetLimitFlags(indexOrders, limitTrading);
}
u16 Streams(const CMarketSession& session) { return StreamsOf(session); }
void MsgAreaStart(const CMarketSession& session, unsigned char out[8]) { MsgAreaStartOf(session, out); }

// The message handlers run in workers: the sound is the GUI thread's, never waited for.
void Beep() { kz::Beep(); }

bool PostHostRequest(int market, const void* request, i16 size)
{
    const TASK_INFO interactive = gApp.GetNetworkWindow(market);
    // True only when PostBlockToWindow returns non-zero for the market's network window.
    return gApp.m_Utility.PostBlockToWindow(interactive.hWnd, static_cast<u16>(WM_HOST_REQUEST), 0, request, size) != 0;
}

void WriteSecurityStatusList(const unsigned char* message, u16 count)
{
    if (gApp.m_pDB == nullptr)
        return;
    std::vector<SecurityStatusEntry> entries(count);
    for (u16 i = 0; i < count; ++i) {
        // The caller has checked that count entries of 12 bytes follow the count.
        hostmsg::ByteReader entry(message + 40 + size_t(i) * 12, 12);
        entries[i].token = entry.U32(0);
        for (int w = 0; w < 4; ++w)
            entries[i].status[w] = entry.I16(4 + 2 * size_t(w));
    }
    gApp.m_pDB->WriteSecurityStatus(&entries);
}

void UpdateSuoqlFromReply(const unsigned char* message, size_t length, int market)
{
    // 76 bytes are needed because the last field read is the 4-byte value at offset 72.
    if (gApp.m_pDB == nullptr || length < 76)
        return;
    SUOQL_RECORD record{};
    // The symbol is the ten bytes from offset 49; it is terminated and then trimmed on the right,
    // and it also serves as the lookup key.
    std::memcpy(record.symbol, message + 49, 10);
    record.symbol[10] = '\0';
    CUtility::TrimRight(record.symbol);
    hostmsg::ByteReader fields(message, length);
    record.buy_set_limit = fields.I32(60);
    record.buy_used_limit = fields.I32(64);
    record.sell_set_limit = fields.I32(68);
    record.sell_used_limit = fields.I32(72);
    char key[12] = {};
    std::memcpy(key, record.symbol, sizeof record.symbol);
    gApp.m_pDB->UpdateSUOQLLDBOnResponse(&record, key, message, length, static_cast<u16>(market));
}

void SetOrderProcessingHooks(OrderProcessingHooks hooks) { Hooks() = std::move(hooks); }
void SetCsvExtraLines()
{
    // Each forwarder checks its callback first, so nothing happens before the hooks are installed.
    if (Hooks().setCsvExtraLines)
        Hooks().setCsvExtraLines();
}
void SuspendOnlinePrint()
{
    if (Hooks().suspendOnlinePrint)
        Hooks().suspendOnlinePrint();
}
void ReloadOnlinePrint()
{
    if (Hooks().reloadOnlinePrint)
        Hooks().reloadOnlinePrint();
}

} // namespace msgsession
