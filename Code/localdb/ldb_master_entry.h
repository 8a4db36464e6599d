#pragma once
// A security-master entry: the '|'-separated fields of one line of security.txt (capital
// market, 54 fields) or security_zor.txt (lending market, 49 fields), by field number from 1.
#include <string>
#include <string_view>

struct SecurityMasterEntry
{
    static constexpr int kMaxFields = 54;
    std::string field[kMaxFields + 1]; // field[0] unused

    // Field n, or empty when the line had fewer fields.
    const std::string& F(int n) const
    {
        static const std::string empty;
        return (n >= 1 && n <= kMaxFields) ? field[n] : empty;
    }
};

struct CMSecurityEntry : SecurityMasterEntry
{
    static constexpr int kFields = 54;
};

struct ZoraSecurityEntry : SecurityMasterEntry
{
    static constexpr int kFields = 49;
};

// Splits a line at '|'; fields beyond the entry's count are dropped.
void ParseSecurityMasterLine(std::string_view line, SecurityMasterEntry& entry, int fieldCount);
