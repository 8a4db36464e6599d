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

// A contract-master entry as the security form of the contract loader reads it: fixed-width
// fields, each text ending at its first zero or at the field's end, numbers as decimal text.
// (The spread-contract form reads the same entry as its own 236-byte layout.)
#pragma pack(push, 1)
struct ContractSecurityImage
{
    struct Market
    {
        char status[2];
        char eligibility;
        char unread;
    };
    char token[7];
    char asset_token[7];
    char instrument_name[7];
    char symbol[11];
    char series[3];
    char reserved29[3];
    char expiry_date[11];
    char strike_price[10];
    char option_type[4];
    char contract_qualifier[7];
    char reserved46[2];
    char value1[2];
    char rate[5];
    Market market[4];
    char extra_date[11];
    char ip_date[11];
    char maturity_date[11];
    char initial_margin[10];
    char value2[10];
    char regular_lot[10];
    char tick_size[10];
    char amount[21];
    char whole_a[21];
    char whole_b[21];
    char listing_date[11];
    char period_start[11];
    char period_end[11];
    char record_date[11];
    char nd_start[11];
    char nd_end[11];
    char value3[10];
    char value4[10];
    char ex_date[11];
    char bc_start[11];
    char bc_end[11];
    char update_time[11];
    char value5[11];
    char value6[18];
    char value7[7];
    char dpr[18];
    char company_name[26];
    char codes[4]; // corporate-action A, interest and dividend, rights and bonus, corporate-action B
    char remarks[25];
    char six_flags[6];
    char reserved258[10];
    char reserved269[7];
    char face_value[11];
    char delete_flag; // 'Y' deletes the contract (the writer's own item)
};
#pragma pack(pop)
