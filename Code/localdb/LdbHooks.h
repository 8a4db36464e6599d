#pragma once
// What the local database needs from the layers above it, as replaceable hooks. Each hook has
// a harmless default so the database works (and is testable) before the application sets them.
#include "localdb/ldb_records.h"

#include <functional>
#include <string>

struct LdbEnvironment
{
    // Application log (appln.log): the app sets the log writer; the default writes nothing.
    std::function<void(const std::string& text)> writeAppLog;
    // Message boxes (text, caption); the default shows nothing.
    std::function<void(const std::string& text, const std::string& caption)> messageBox;
    // Settings: read and write a value of a market's settings ("Batch1EndTime",
    // "SwitchOver Flag"); the default reads empty and writes nothing.
    std::function<std::string(int market, const std::string& name)> readSetting;
    std::function<void(int market, const std::string& name, const std::string& value)> writeSetting;
    // Session: how many markets are logged on; the multi-stream flag of a market.
    std::function<int()> loggedOnMarketCount;
    std::function<bool(int market)> multiStream;
    // Session: (re)open or close a database for the calling thread; 1 when open afterwards.
    std::function<int(int market)> openIndividualDb;
    std::function<int(int market)> closeIndividualDb;
    std::function<int(int market)> openCommonDb;
    // Host communication: the process-wide switch-over flag is cleared on a new day.
    std::function<void()> clearSwitchOver;
    // Message windows: the full message window's offline filter, and the second message
    // window's online filter for a market. Defaults accept every message / show none.
    std::function<bool(const MESSAGE_LINE_RECORD& rec)> offlineFilterAccepts;
    std::function<bool(const MESSAGE_LINE_RECORD& rec, int market)> onlineFilterShows;
    // True when the online filter shows no line of the market at all (unset: not known).
    std::function<bool(int market)> onlineFilterShowsNothing;
};

// The process-wide hooks; set once at start-up (tests replace them per test).
LdbEnvironment& GetLdbEnvironment();
void SetLdbEnvironment(const LdbEnvironment& env);

// Convenience wrappers that fall back to the defaults when a hook is unset.
void LdbWriteAppLog(const std::string& text);
void LdbMessageBox(const std::string& text, const std::string& caption);
