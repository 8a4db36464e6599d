#include "settings/UtilLog.h"

#include "settings/AppSettingsFields.h"
#include "platform/KzClocks.h"
#include "platform/KzMessageBox.h"

#include <QByteArray>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

// A kind of line seen within the current repeat interval: the texts written in full, how many
// more came and were only counted, and the last of those.
struct RepeatCount {
    long long since = 0;
    long long repeats = 0;
    std::string last;
    std::vector<std::string> written;
};

// Different texts of one kind written in full within an interval; the rest are counted.
constexpr std::size_t kFullTextsPerKind = 10;

// Texts tracked at most: beyond, a new text is written without being tracked.
constexpr std::size_t kTrackedTexts = 256;

std::mutex g_logMutex;
QString g_logFile;   // guarded by g_logMutex
long long g_maxLogBytes = UtilLog::kDefaultMaxLogBytes;     // guarded by g_logMutex
std::map<std::string, RepeatCount> g_repeats;               // guarded by g_logMutex

// Lines that differ only in their numbers (codes, lengths, addresses) are one kind: a sender
// cannot get past the count by varying a field.
std::string KindOf(const std::string& text)
{
    std::string kind;
    kind.reserve(text.size());
    bool inNumber = false;
    for (const char c : text) {
        const bool digit = c >= '0' && c <= '9';
        if (!digit)
            kind += c;
        else if (!inNumber)
            kind += '#';
        inNumber = digit;
    }
    return kind;
}

// The repeat interval runs on the steady clock (kz::Clocks: tests drive their own).
long long NowSeconds()
{
    return kz::SteadySeconds();
}

QByteArray EntryNow(const char* text)
{
    // The clock the windows show, so that a log line and the screen tell the same time.
    const std::tm local = kz::ShownNow();
    return UtilLog::FormatAppLogEntry(local.tm_hour, local.tm_min, local.tm_sec, local.tm_mday, local.tm_mon + 1,
                                      local.tm_year + 1900, text)
        .toLocal8Bit();
}

// The log at its largest size moves aside (one generation kept).
void RotateIfFull(const QByteArray& path)
{
    struct stat st{};
    if (::stat(path.constData(), &st) == 0 && st.st_size >= g_maxLogBytes) {
        const QByteArray previous = path + ".1";
        std::rename(path.constData(), previous.constData());
    }
}

} // namespace

void UtilLog::SetAppLogFile(const QString& path)
{
    std::lock_guard lock(g_logMutex);
    g_logFile = path;
    g_repeats.clear();
}

QString UtilLog::AppLogFile()
{
    std::lock_guard lock(g_logMutex);
    return g_logFile.isEmpty() ? QStringLiteral("./appln.log") : g_logFile;
}

void UtilLog::SetAppLogMaxBytes(long long bytes)
{
    std::lock_guard lock(g_logMutex);
    g_maxLogBytes = bytes > 0 ? bytes : kDefaultMaxLogBytes;
}

QString UtilLog::FormatAppLogEntry(int hour, int minute, int second, int day, int month, int year, const char* text)
{
    const char* body = text ? text : "";
    const int n = std::snprintf(nullptr, 0, "\n ERROR: Time: %2d:%2d:%2d  Date: %2d/%2d/%4d \n %s", hour, minute,
                                second, day, month, year, body);
    if (n < 0)
        return QString();
    QByteArray buf(n + 1, '\0');
    std::snprintf(buf.data(), buf.size(), "\n ERROR: Time: %2d:%2d:%2d  Date: %2d/%2d/%4d \n %s", hour, minute, second,
                  day, month, year, body);
    buf.resize(n);
    return QString::fromLocal8Bit(buf);
}

void UtilLog::WriteAppLog(const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    WriteAppLog(bytes.constData());
}

void UtilLog::WriteAppLog(const char* text)
{
    const std::string body = text ? text : "";
    bool opened = true;
    {
        std::lock_guard lock(g_logMutex);
        const long long now = NowSeconds();
        // Kinds whose interval is over: their counts are told now. Under a steady flood of one
        // kind that is one entry an interval: the count takes this line in, and a new interval
        // starts with it.
        const std::string kind = KindOf(body);
        std::vector<QByteArray> entries;
        bool counted = false;
        for (auto it = g_repeats.begin(); it != g_repeats.end();) {
            if (now - it->second.since < kRepeatIntervalSeconds) {
                ++it;
                continue;
            }
            const bool same = it->first == kind;
            if (it->second.repeats > 0) {
                const long long repeats = it->second.repeats + (same ? 1 : 0);
                const std::string line =
                    (same ? body : it->second.last) + " [" + std::to_string(repeats) + " more like it]";
                entries.push_back(EntryNow(line.c_str()));
                counted = counted || same;
            }
            it = g_repeats.erase(it);
        }
        auto seen = g_repeats.find(kind);
        if (counted) {
            g_repeats.emplace(kind, RepeatCount{now, 0, body, {body}});
        } else if (seen == g_repeats.end()) {
            if (g_repeats.size() < kTrackedTexts)
                g_repeats.emplace(kind, RepeatCount{now, 0, body, {body}});
            entries.push_back(EntryNow(body.c_str()));
        } else {
            RepeatCount& r = seen->second;
            const bool again = std::find(r.written.begin(), r.written.end(), body) != r.written.end();
            if (!again && r.written.size() < kFullTextsPerKind) {
                r.written.push_back(body);
                entries.push_back(EntryNow(body.c_str()));
            } else {
                ++r.repeats;
                r.last = body;
            }
        }
        if (!entries.empty()) {
            const QByteArray path = (g_logFile.isEmpty() ? QStringLiteral("./appln.log") : g_logFile).toLocal8Bit();
            RotateIfFull(path);
            // The log tells of the trader's orders, trades and clients: its owner alone reads it.
            const int fd = ::open(path.constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
            if (FILE* f = fd >= 0 ? ::fdopen(fd, "a+") : nullptr) {
                for (const QByteArray& entry : entries)
                    std::fprintf(f, "%s\n", entry.constData());
                std::fclose(f);
            } else {
                if (fd >= 0)
                    ::close(fd);
                opened = false;
            }
        }
    }
    // The box is shown outside the lock: other threads keep logging while it is up.
    if (!opened)
        kz::MessageBox(QStringLiteral("Error opening Application Log File."), QStringLiteral("KOVAZORA"), MB_OK);
}

int UtilLog::GetStreamId(int value, int mode) const
{
    const AppSettingsFields* f = m_pStreamFields;
    if (!f)
        return -1;
    if (mode == 0) {
        if (value != 0 && value != 1)
            return -1;
        const int profile = f->m_ConnectionProfile;
        QString address;
        if (profile == 0 || profile == 1) {
            const CONNECTION_SETTINGS& rec = f->m_Config[profile].m_ConnectionSettings;
            address = value == 0 ? RecordField(rec.PrimaryMarketAddressX25) : RecordField(rec.SecondaryMarketAddressX25);
        }
        if (address.isEmpty())
            return value == 0 ? 4 : 7;
        const QByteArray tail = address.right(2).toLatin1();
        return std::atoi(tail.constData());
    }
    if (mode == 1) {
        for (int market = 0; market < 2; ++market) {
            if (f->m_nBroadcastStreamId[market] == value)
                return market;
        }
    }
    return -1;
}
