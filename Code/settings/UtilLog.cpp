#include "settings/UtilLog.h"

#include "settings/AppSettingsFields.h"
#include "platform/KzMessageBox.h"

#include <QByteArray>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace {

std::mutex g_logMutex;
QString g_logFile;   // guarded by g_logMutex

} // namespace

void UtilLog::SetAppLogFile(const QString& path)
{
    std::lock_guard lock(g_logMutex);
    g_logFile = path;
}

QString UtilLog::AppLogFile()
{
    std::lock_guard lock(g_logMutex);
    return g_logFile.isEmpty() ? QStringLiteral("./appln.log") : g_logFile;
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
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const QByteArray entry = FormatAppLogEntry(local.tm_hour, local.tm_min, local.tm_sec, local.tm_mday,
                                               local.tm_mon + 1, local.tm_year + 1900, text)
                                 .toLocal8Bit();
    bool opened = false;
    {
        std::lock_guard lock(g_logMutex);
        const QByteArray path = (g_logFile.isEmpty() ? QStringLiteral("./appln.log") : g_logFile).toLocal8Bit();
        if (FILE* f = std::fopen(path.constData(), "a+")) {
            opened = true;
            std::fprintf(f, "%s\n", entry.constData());
            std::fclose(f);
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
