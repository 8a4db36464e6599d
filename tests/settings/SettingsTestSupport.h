#pragma once
// A settings store and drive C in a fresh temporary folder for each test.
#include "settings/UtilLog.h"
#include "settings/KzPaths.h"
#include "settings/KzSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class SettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_tmp.isValid());
        kz::Settings::setStorageFolder(m_tmp.filePath(QStringLiteral("store")));
        QDir().mkpath(m_tmp.filePath(QStringLiteral("c")));
        ASSERT_TRUE(kz::Paths::setDriveRoot(u'C', m_tmp.filePath(QStringLiteral("c"))));
        // Failures logged by the code under test stay in the test's folder.
        UtilLog::SetAppLogFile(m_tmp.filePath(QStringLiteral("appln.log")));
    }
    void TearDown() override
    {
        // A store that could not be written is said from the event loop: said here, within the
        // test that met it, and forgotten, so the next test's store may be said again.
        QCoreApplication::processEvents();
        kz::Settings::forgetReportedFaults();
        kz::Settings::setWriteObserver(nullptr);
        kz::Settings::setStorageFolder(QString());
        UtilLog::SetAppLogFile(QString());
    }
    QString driveC() const { return m_tmp.filePath(QStringLiteral("c")); }
    QString tmp(const QString& name) const { return m_tmp.filePath(name); }

    QTemporaryDir m_tmp;
};
