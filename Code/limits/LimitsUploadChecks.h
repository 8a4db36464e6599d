#pragma once
// The checks of the lines of the limits upload files, field by field in field order; the first
// broken rule decides the line's result. Fields are the raw pieces of the line between commas;
// each is trimmed of blanks before it is checked, and missing fields count as empty.
#include <cstdint>
#include <string>
#include <vector>

// One checked line of a branch or user limits upload.
struct LIMITS_UPLOAD_RECORD
{
    char szMemberId[5] = {};
    uint32_t nBranchId = 0;
    uint32_t lUserId = 0;     // zero for a branch line
    double dBuyLimit = 0.0;   // hundredths of the currency unit; -1.0 unlimited
    double dSellLimit = 0.0;
};

// One checked line of an order limits upload.
struct ORDER_LIMITS_LINE
{
    int16_t nCode = 0;        // 5721 once the line passed, else 0
    char szMemberId[5] = {};
    uint32_t lUserId = 0;
    double dQuantity = 0.0;   // -1.0 unlimited
    double dValue = 0.0;      // hundredths of the currency unit; -1.0 unlimited
};

class LimitsUploadChecks
{
public:
    // Result numbers written into the files.
    static constexpr int kWrongMember = 16041;
    static constexpr int kWrongBranch = 16054;   // also the order limits file's record type
    static constexpr int kWrongUser = 16001;
    static constexpr int kWrongBuyOrValue = 30020;
    static constexpr int kWrongSellOrQuantity = 30022;
    static constexpr int kTooManyFields = 33300;

    // A branch limits line (member, branch, buy, sell); 0 when it passes. `ownMemberId` is the
    // selected market's member id.
    static int CheckBranchLine(const std::vector<std::string>& fields, const std::string& ownMemberId,
                               LIMITS_UPLOAD_RECORD& record);
    // A user limits line (member, branch, user, buy, sell); 0 when it passes.
    static int CheckUserLine(const std::vector<std::string>& fields, const std::string& ownMemberId,
                             LIMITS_UPLOAD_RECORD& record);
    // An order limits line (type "1", member, user, quantity, value); 0 when it passes.
    static int CheckOrderLine(const std::vector<std::string>& fields, const std::string& ownMemberId,
                              ORDER_LIMITS_LINE& line);

    static std::string Trimmed(const std::string& text);
    static bool IsUnlimited(const std::string& trimmed);

    // A value limits line: member, branch, the user when `withUser`, buy, sell.
    static int CheckValueLine(const std::vector<std::string>& fields, const std::string& ownMemberId, bool withUser,
                              LIMITS_UPLOAD_RECORD& record);

private:
    // A limit in lakhs: "Unlimited" or at most 7 integer and 2 decimal digits, 0..9999999.99;
    // the result in hundredths of the currency unit.
    static bool LakhsLimit(const std::string& trimmed, double& value);
    // A whole number of at most `digits` digits within [low, high].
    static bool WholeNumber(const std::string& trimmed, int digits, long low, long high, int32_t& value);
    static bool MemberId(const std::string& trimmed, const std::string& own, char* out);
};
