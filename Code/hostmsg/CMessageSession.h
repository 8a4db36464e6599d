#pragma once
// The session-record fields, shell services and order-processing switches that the message
// classes and stores touch, gathered in one place so that the handlers stay free of the shell's
// headers (whose window-message names overlap the host-communication ones).
#include "platform/KzTypes.h"

#include <cstddef>
#include <functional>

class CMarketSession;

namespace msgsession {

u32 SignOnUserId(const CMarketSession& session);
i16 BranchId(const CMarketSession& session);
void CopyUserName(const CMarketSession& session, char* out, size_t width);
void SetBrokerStatus(CMarketSession& session, char status);
char GetBrokerStatus(const CMarketSession& session);
void SetMarketStatus(CMarketSession& session, int index, i16 value);
i16 GetMarketStatus(const CMarketSession& session, int index);
// The status of the market types a market-state message names: type 1 to 4 its own, 5 all four.
void SetMarketStatusOfType(CMarketSession& session, u16 marketType, i16 value);
// The user's index-orders and limit-trading flags of the order limits.
void SetLimitFlags(CMarketSession& session, u32 indexOrders, u32 limitTrading);
void GetLimitFlags(const CMarketSession& session, u32* indexOrders, u32* limitTrading);
u16 Streams(const CMarketSession& session);
// The message sequence at which the host's message area starts, as the 8 header bytes carry it.
void MsgAreaStart(const CMarketSession& session, unsigned char out[8]);

// The bell, from the store's thread as from any other: it sounds in the GUI thread.
void Beep();
// Posts a request to the market's interactive window as a data block; false when not posted.
bool PostHostRequest(int market, const void* request, i16 size);

// Security status list of a 7322 (count already checked against the message).
void WriteSecurityStatusList(const unsigned char* message, u16 count);
// A quantity-limit reply of the session's user, into the market's limit records.
void UpdateSuoqlFromReply(const unsigned char* message, size_t length, int market);

// Order processing switches: the CSV writers' extra line ends, and online slip printing, which
// stays off while a message-area download replays the day's replies.
struct OrderProcessingHooks {
    std::function<void()> setCsvExtraLines;
    std::function<void()> suspendOnlinePrint;
    std::function<void()> reloadOnlinePrint;
};
void SetOrderProcessingHooks(OrderProcessingHooks hooks);
void SetCsvExtraLines();
void SuspendOnlinePrint();
void ReloadOnlinePrint();

} // namespace msgsession
