#pragma once
// Record images of the master-update records (packed, machine byte order), the participant
// master entry of the upload and the upload's log as the update operations see it.
#include <cstddef>
#include <cstdint>
#include <string>

#pragma pack(push, 1)

// One security's statuses as the host's status lists carry them (host byte order already):
// the token and one status per market type (NORMAL, ODDLOT, RETDEBT, AUCTION).
struct SecurityStatusEntry
{
    uint32_t token;
    int16_t status[4];
};
static_assert(sizeof(SecurityStatusEntry) == 12);

// The ticker selector's item that WriteSecInfo takes: the token and the ticker mask.
struct SecurityTickerItem
{
    uint32_t token;
    uint16_t ticker_mask;
};
static_assert(sizeof(SecurityTickerItem) == 6);

#pragma pack(pop)

// One line of the participant master file as text, field by field; the fields may be longer
// than their record fields (the operations cut them) and a field the line did not reach is
// empty (read as a blank).
struct ParticipantEntry
{
    std::string participant_id; // 12 characters in the record
    std::string participant_name; // 25 characters in the record
    std::string status; // one character
    std::string delete_flag; // one character: 'Y' delete, 'N' or blank keep
    std::string last_update_time; // decimal seconds in host time
};

// The upload log: the upload implements it over its open text file; the update operations
// write their per-record lines through it. A null log writes nothing.
class CLogFile
{
public:
    virtual ~CLogFile() = default;
    virtual void WriteString(const std::string& text) = 0;
};

using PARTICIPANT_ENTRY = ParticipantEntry;
using SECURITY_STATUS_ENTRY = SecurityStatusEntry;
