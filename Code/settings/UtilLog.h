#pragma once
// The shared utility object's application log and broadcast stream ids.
#include <QString>

struct AppSettingsFields;

class UtilLog
{
public:
    UtilLog() = default;
    virtual ~UtilLog() = default;

    // Appends one entry to ".\appln.log" in the working folder. Entries from several threads
    // never interleave: one lock covers the open, the write and the close.
    // Anyone on the network can make the program log (a malformed datagram is a line each), so:
    // - lines of one kind (the same text, numbers aside) are written in full up to ten different
    //   texts within the repeat interval; the same text again, or more of the kind, are only
    //   counted, and when the interval is over the next entry (of any text) is preceded by one
    //   entry "<the last of them> [N more like it]";
    // - a log that has reached its largest size becomes "<file>.1" (replacing the one before)
    //   and a new log starts.
    static void WriteAppLog(const char* text);
    static void WriteAppLog(const QString& text);
    // The file the log goes to; tests point it elsewhere (empty: "appln.log" in the working folder).
    // Counts of repeated texts start again.
    static void SetAppLogFile(const QString& path);
    static QString AppLogFile();
    static constexpr int kRepeatIntervalSeconds = 60;
    static constexpr long long kDefaultMaxLogBytes = 4LL * 1024 * 1024;
    static void SetAppLogMaxBytes(long long bytes);
    // The entry text for one moment, as written to the file (without the final "\n").
    static QString FormatAppLogEntry(int hour, int minute, int second, int day, int month, int year, const char* text);

    // Mode 0: the broadcast stream id of a market, from the active profile's X.25 address
    // ("PrimaryMarketAddressX25" for market 0, "SecondaryMarketAddressX25" for market 1).
    // Mode 1: the market whose stream id `value` is. -1 otherwise.
    int GetStreamId(int value, int mode) const;
    void SetSettingsFields(const AppSettingsFields* fields) { m_pStreamFields = fields; }

private:
    const AppSettingsFields* m_pStreamFields = nullptr;
};
