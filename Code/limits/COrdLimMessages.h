#pragma once
// The order limits page's requests and the replies it reads, on the lending market: the user
// list, one user's order limits, setting them (from Set or from an upload line).
#include "hostcomm/TransactionCodes.h"
#include "limits/LimitsUploadChecks.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

class COrdLimMessages
{
public:
    static constexpr int kMarket = 1;
    static constexpr int kUserListLength = 46, kInfoLength = 48, kSetLength = 66;
    static constexpr int kReplyLength = 64;
    static constexpr int kMaxListedUsers = 110;

    struct Limits
    {
        uint32_t userId = 0;
        double quantity = 0.0; // -1.0 unlimited
        double value = 0.0;    // hundredths of the currency unit; -1.0 unlimited
    };

    static std::vector<uint8_t> BuildUserList();
    static std::vector<uint8_t> BuildInfo(uint32_t userId);
    // From Set: the session's member id, blank-padded.
    static std::vector<uint8_t> BuildSet(uint32_t userId, double quantity, double value);
    // From an upload line: the file's member id, zero-padded.
    static std::vector<uint8_t> BuildUpload(const ORDER_LIMITS_LINE& line);

    // The limits of a 5134 or 5722 that arrived whole; nothing for any other message.
    static std::optional<Limits> ParseLimits(const uint8_t* message, std::size_t length);
    // The user ids of a 5127 below 111 ids whose ids all arrived.
    static std::optional<std::vector<uint32_t>> ParseUserList(const uint8_t* message, std::size_t length);
};
