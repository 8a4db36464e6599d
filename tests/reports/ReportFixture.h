/*
 * Each report test gets its own temporary root. SetUp points the settings store at its "settings"
 * subfolder and maps drive D onto its "drive" subfolder, so every engine built by Engine writes
 * its reports inside the temporary root. Tests build an engine for market 0 or another market,
 * then push service messages into it in order through Feed. Header supplies a fixed member and
 * user identity stamped with ReportTime. Read and Golden return file bytes for comparison.
 */
#pragma once
// A report folder of its own: drive D maps to a temporary folder, and the settings live there too.
#include "core/UtilTime.h"
#include "reports/CCMReport.h"
#include "reports/CZORAReport.h"
#include "settings/KzPaths.h"
#include "settings/KzSettings.h"

#include "ReportService.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class ReportFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An invalid temporary directory means no private root exists, so SetUp stops before any
        // setting or drive points elsewhere.
        ASSERT_TRUE(m_root.isValid());
        kz::Settings::setStorageFolder(m_root.filePath("settings"));
        QDir(m_root.path()).mkpath("drive");
        // The drive folder is created first; the mapping must succeed or later report paths would
        // not resolve under the root.
        ASSERT_TRUE(kz::Paths::setDriveRoot(u'D', m_root.filePath("drive")));
    }

    // 13 December 2026, 15:30 on the exchange's clock, in host seconds.
    static uint32_t ReportTime()
    {
        return uint32_t(UtilTime::UnixToHost(UtilTime::CalendarSeconds(2026, 12, 13, 15 * 3600 + 30 * 60)));
    }

    static std::unique_ptr<CReport> Engine(int market)
    {
        std::unique_ptr<CReport> e;
        if (market == 0)
            e = std::make_unique<CCMReport>();
        else
            e = std::make_unique<CZORAReport>();
        // Only the second drive is set, to "D", which SetUp mapped into the temporary root.
        e->SetDrives(QString(), QStringLiteral("D"));
        return e;
    }

    static void Feed(CReport& engine, const std::vector<testhost::Bytes>& messages)
    {
        for (const auto& m : messages)
            engine.ProcessReportMessage(m.data(), m.size());
    }

    static QByteArray Read(const QString& path)
    {
        QFile f(path);
        // An unreadable or missing file gives empty bytes, so comparing it with a real report
        // fails rather than throwing.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static testhost::ReportService::Header Header(int16_t userId, uint16_t level)
    {
        testhost::ReportService::Header h;
        h.reportTime = ReportTime();
        h.level = level;
        h.memberId = "10001";
        h.memberName = "DEMO BROKING";
        h.userId = userId;
        h.userName = "DEMO USER";
        return h;
    }

    // The golden file of the name; KZ_WRITE_GOLDEN=1 writes the actual bytes to it first.
    static QByteArray Golden(const QString& name, const QByteArray& actual)
    {
        const QString path = QStringLiteral(KZ_REPORTS_GOLDEN_DIR) + QLatin1Char('/') + name;
        if (qEnvironmentVariableIntValue("KZ_WRITE_GOLDEN") == 1) {
            QFile f(path);
            if (f.open(QIODevice::WriteOnly))
                f.write(actual);
        }
        QFile f(path);
        // The marker text makes a missing golden file fail any comparison, including one with
        // empty actual bytes.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing golden file>");
    }

    QTemporaryDir m_root;
};
