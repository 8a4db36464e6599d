/*
 * Checks upload lines field by field. Each field is trimmed, the member id must equal the
 * session's own, and whole numbers are checked for digit count and range. Value limits given in
 * lakhs become hundredths of the currency unit, with "Unlimited" becoming -1.0. Branch and user
 * lines share one checker that differs only in the user field; order lines have their own, which
 * also requires quantity and value to be unlimited together.
 */
#include "limits/LimitsUploadChecks.h"

#include "core/UtilText.h"
#include "core/UtilUpload.h"
#include "limits/LimitsWire.h"

#include <cstring>
#include <strings.h>

namespace {

// An index past the end yields an empty string, so a short line fails at its first absent field
// instead of reading past the vector.
std::string FieldAt(const std::vector<std::string>& fields, std::size_t i)
{
    return i < fields.size() ? LimitsUploadChecks::Trimmed(fields[i]) : std::string();
}

} // namespace

// Only blanks and tabs are stripped, from both ends; an all-blank text gives empty. For example, "
// 12.5\t" gives "12.5".
std::string LimitsUploadChecks::Trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// strcasecmp makes the match case-insensitive, so "UNLIMITED" counts too; the caller must pass
// trimmed text.
bool LimitsUploadChecks::IsUnlimited(const std::string& trimmed)
{
    return strcasecmp(trimmed.c_str(), "Unlimited") == 0;
}

// For example, "12.50" passes the character and parse checks, lies inside the range, and gives
// 12.5 * 10,000,000 = 125,000,000 hundredths.
bool LimitsUploadChecks::LakhsLimit(const std::string& trimmed, double& value)
{
    if (IsUnlimited(trimmed)) {
        value = LimitsWire::kUnlimited;
        return true;
    }
    double lakhs = 0.0;
    if (!UtilText::CheckTextCharacters(trimmed, 7, 2) || !UtilUpload::ParseUploadAmount(trimmed, lakhs))
        return false;
    // The range check runs after parsing, so a value the parsers accept can still be refused here.
    if (lakhs < 0.0 || lakhs > 9999999.99)
        return false;
    value = lakhs * LimitsWire::kPerLakh;
    return true;
}

// All three must hold, in this order: the digit count, the parse, then the range. For example, a
// user id "0" parses but fails the low bound of 1.
bool LimitsUploadChecks::WholeNumber(const std::string& trimmed, int digits, long low, long high, int32_t& value)
{
    return UtilText::CheckNumericField(trimmed, digits) && UtilUpload::ParseUploadNumber(trimmed, value)
           && value >= low && value <= high;
}

// The id must be at most five characters and match the own id exactly, case included. out is first
// cleared to five zero bytes, so a shorter id ends up zero-padded.
bool LimitsUploadChecks::MemberId(const std::string& trimmed, const std::string& own, char* out)
{
    if (trimmed.size() > 5 || trimmed != own)
        return false;
    std::memset(out, 0, 5);
    std::memcpy(out, trimmed.data(), trimmed.size());
    return true;
}

int LimitsUploadChecks::CheckBranchLine(const std::vector<std::string>& fields, const std::string& ownMemberId,
                                        LIMITS_UPLOAD_RECORD& record)
{
    return CheckValueLine(fields, ownMemberId, false, record);
}

int LimitsUploadChecks::CheckUserLine(const std::vector<std::string>& fields, const std::string& ownMemberId,
                                      LIMITS_UPLOAD_RECORD& record)
{
    return CheckValueLine(fields, ownMemberId, true, record);
}

int LimitsUploadChecks::CheckValueLine(const std::vector<std::string>& fields, const std::string& ownMemberId,
                                       bool withUser, LIMITS_UPLOAD_RECORD& record)
{
    // Clearing first means a refused line keeps only the fields checked before the failure, and a
    // branch line's user id stays zero.
    record = LIMITS_UPLOAD_RECORD{};
    if (!MemberId(FieldAt(fields, 0), ownMemberId, record.szMemberId))
        return kWrongMember;
    int32_t branch = 0;
    if (!WholeNumber(FieldAt(fields, 1), 3, 1, 999, branch))
        return kWrongBranch;
    record.nBranchId = static_cast<uint32_t>(branch);
    // next advances past the user field only when withUser is set, so buy is field 2 on a branch
    // line and field 3 on a user line, with sell right after it.
    std::size_t next = 2;
    if (withUser) {
        int32_t user = 0;
        if (!WholeNumber(FieldAt(fields, next++), 5, 1, 99999, user))
            return kWrongUser;
        record.lUserId = static_cast<uint32_t>(user);
    }
    if (!LakhsLimit(FieldAt(fields, next), record.dBuyLimit))
        return kWrongBuyOrValue;
    if (!LakhsLimit(FieldAt(fields, next + 1), record.dSellLimit))
        return kWrongSellOrQuantity;
    return 0;
}

int LimitsUploadChecks::CheckOrderLine(const std::vector<std::string>& fields, const std::string& ownMemberId,
                                       ORDER_LIMITS_LINE& line)
{
    line = ORDER_LIMITS_LINE{};
    // More than five fields refuses the line before any field is read; fewer fields are read as
    // empty and fail at the first absent one.
    if (fields.size() > 5)
        return kTooManyFields;
    // For example, " 1 " passes after trimming, while "01" is refused with the branch code.
    if (FieldAt(fields, 0) != "1")
        return kWrongBranch;
    if (!MemberId(FieldAt(fields, 1), ownMemberId, line.szMemberId))
        return kWrongMember;
    int32_t user = 0;
    if (!WholeNumber(FieldAt(fields, 2), 5, 1, 99999, user))
        return kWrongUser;
    line.lUserId = static_cast<uint32_t>(user);
    const std::string quantity = FieldAt(fields, 3);
    const bool quantityUnlimited = IsUnlimited(quantity);
    if (quantityUnlimited) {
        line.dQuantity = LimitsWire::kUnlimited;
    } else {
        int32_t q = 0;
        // Unlike user and branch ids, a quantity may be 0; the text must also be no longer than
        // nine characters.
        if (!WholeNumber(quantity, 9, 0, 999999999, q) || quantity.size() > 9)
            return kWrongSellOrQuantity;
        line.dQuantity = q;
    }
    const std::string value = FieldAt(fields, 4);
    const bool valueUnlimited = IsUnlimited(value);
    // LakhsLimit already turns "Unlimited" into -1.0; valueUnlimited is kept only for the pairing
    // checks below.
    if (!LakhsLimit(value, line.dValue))
        return kWrongBuyOrValue;
    // Both limits are unlimited together or not at all.
    if (quantityUnlimited && !valueUnlimited)
        return kWrongBuyOrValue;
    // For example, quantity "500" with value "Unlimited" returns the quantity code, while quantity
    // "Unlimited" with value "2" returns the value code.
    if (valueUnlimited && !quantityUnlimited)
        return kWrongSellOrQuantity;
    // The code is set only after every check has passed, so a refused line keeps nCode 0.
    line.nCode = 5721;
    return 0;
}
