/*
 * Holds the lending market's message-line texts as named constants and declares its table of host
 * error explanations, which is defined with its entry count in the matching source file. Several
 * texts begin or end with a blank, or have two blanks inside, and those blanks are part of the
 * text.
 */
#pragma once
// Texts of the lending market's message lines and its host error explanations.
#include <cstddef>

namespace ZoraText {

// One explanation: the host error number, and its text as a pointer to a string literal held in
// the table.
struct ErrorText {
    int code;
    const char* text;
};

// The lending market's own error explanations (added to the ones both markets share).
extern const ErrorText kErrorTexts[];
// The number of rows in kErrorTexts; walking the table needs it because the declaration above
// carries no bound.
extern const std::size_t kErrorTextCount;

inline constexpr const char* kOrder = "ORDER";
inline constexpr const char* kBorrow = "BORROW";
inline constexpr const char* kLend = "LEND";
// Ends with a blank, as kControlSignedOnFor does, while kSignedOn and kSignedOff begin with one.
inline constexpr const char* kStopLossTriggered = "STOP LOSS TRIGGERED ";

inline constexpr const char* kControlSignedOnFor = "CONTROL SIGNED ON FOR ";
inline constexpr const char* kSignedOn = " SIGNED ON.";
inline constexpr const char* kSignedOff = " SIGNED OFF.";

inline constexpr const char* kReactivated = " has been reactivated";
inline constexpr const char* kTurnoverWarning = "Turnover Warning Limit has been exceeded";
inline constexpr const char* kDeactivated = " is deactivated - Turnover Limit exceeded";

inline constexpr const char* kBranchBuyLimit = "Today's branch buy value limit for branch No.";
inline constexpr const char* kBranchSellLimit = "Today's branch sell value limit for branch No.";
inline constexpr const char* kHasBeenSetTo = "has been set to";
inline constexpr const char* kRs = "Rs.";
inline constexpr const char* kLakhs = "lakhs.";
inline constexpr const char* kUserBuyLimit = "User Order buy value limit for user No.";
inline constexpr const char* kUserSellLimit = "User Order sell value limit for user No.";

// The two blanks after "order" belong to the text.
inline constexpr const char* kDealerOrderValue = "Dealer order  value & ";
inline constexpr const char* kOrderQtyForUser = "order qty for the user ";
inline constexpr const char* kHaveBeenSetTo = "have been set to ";
inline constexpr const char* kUnlimitedLower = "unlimited.";
inline constexpr const char* kAmpersand = " & ";
inline constexpr const char* kRespectively = "respectively. ";

inline constexpr const char* kUser = "User";
inline constexpr const char* kUnlockRequest = "Unlock request";
inline constexpr const char* kRequested = "Requested.";
inline constexpr const char* kApproved = "Approved.";
inline constexpr const char* kRejected = "Rejected.";

inline constexpr const char* kOutageStart = "Start of the outage - ZORA";
inline constexpr const char* kOutageEnd = "End of the outage - ZORA";
inline constexpr const char* kAllOrdersCancelled = "ALL Outstanding Orders in ZORA are cancelled by the system";

} // namespace ZoraText
