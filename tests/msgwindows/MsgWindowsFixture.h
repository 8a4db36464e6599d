#pragma once
// A settings store of the test's own with a logged-on user of each market, and message boxes
// recorded.
#include "session/CAppSession.h"
#include "settings/CAppRegistry.h"
#include "settings/KzSettings.h"
#include "platform/KzMessageBox.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kztest {

class MsgWindowsFixture : public ::testing::Test {
protected:
    QTemporaryDir store;
    kz::MessageBoxRecorder boxes;

    void SetUp() override
    {
        ASSERT_TRUE(store.isValid());
        kz::Settings::setStorageFolder(store.path());
        gApp.m_nCurrentMarket = 0;
        gApp.m_MarketUser[0].m_lUserId = 101;
        gApp.m_MarketUser[1].m_lUserId = 202;
    }
    void TearDown() override { kz::Settings::setStorageFolder(QString()); }

    // Stores a filter value of the CM user.
    void Store(int filterMarket, int kind, const QString& text)
    {
        ASSERT_EQ(CAppRegistry().WriteOnlineFilter(short(filterMarket), text, kind, 0), 1);
    }
    QString Stored(int filterMarket, int kind)
    {
        QString text;
        CAppRegistry().ReadOnlineFilter(text, short(filterMarket), kind, 0);
        return text;
    }
};

} // namespace kztest
