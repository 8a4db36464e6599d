#pragma once
// The demo exchange's side of an installation: the databases a workstation of the demo exchange
// starts from, laid out in a drive folder as the installation medium lays them out for a real
// member (docs/instruments.md). Written through the terminal's own database code, so the files
// are exactly what the terminal opens.
//
//   <drive>/KOVAZORADB-DSK/ComKovaZoraDB/ComKovaZoraDB.db   the common database: the instrument master
//   <drive>/KOVAZORADB-DSK/BACKUP/ComKovaZoraDB.bak         its backup, from which a missing
//                                                          instrument table is brought back
//   <drive>/KOVAZORADB-DSK/INITIAL/IdvKovaZoraDB.db         the empty database a new user's starts from
//
// Laying out again never takes anything away: an existing common database and backup keep all
// their records and only gain the instruments they lack; an existing initial database is kept.
#include <QString>

#include <cstdint>
#include <vector>

namespace testhost::layout {

struct DemoInstrument
{
    int16_t id;              // what the security records name: the host's instrument number + 1
                             // on the capital market, 51 for every lending security
    const char* name;        // at most 6 characters, as every window offers it
    const char* description;
};

// The demo exchange's instrument master, in id order.
const std::vector<DemoInstrument>& DemoInstruments();

// Lays the demo's databases out below `driveFolder` (the folder a drive letter maps to; created
// when missing). False with the reason in `error` (when given) if anything could not be written;
// what was written before stays, and a later run completes it.
bool LayOutDemoDatabases(const QString& driveFolder, QString* error);

} // namespace testhost::layout
