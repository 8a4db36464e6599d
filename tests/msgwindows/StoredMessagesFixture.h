#pragma once
// A real local database in the test's folder holding message lines of both markets, reached by
// the windows through the session's database object.
#include "MsgWindowsFixture.h"

#include "core/UtilTime.h"
#include "localdb/CRDMDB.h"
#include "support/TempDatabases.h"

#include <QDir>

#include <cstring>
#include <string>
#include <vector>

namespace kztest {

inline u32 HostAt(const char* date, const char* time)
{
    uint16_t d[3] = {};
    uint16_t t[3] = {};
    return u32(UtilTime::ParseHostDateTime(d, date, t, time));
}

class StoredMessagesFixture : public MsgWindowsFixture {
protected:
    CRDMDB db;
    TempDatabases dbs{db};
    u32 seq = 1;

    void SetUp() override
    {
        MsgWindowsFixture::SetUp();
        ASSERT_TRUE(dbs.Open(QDir(store.path()).filePath(QStringLiteral("db")).toStdString(),
                             std::chrono::milliseconds(200)));
        gApp.m_pDB = &db;
    }
    void TearDown() override
    {
        gApp.m_pDB = nullptr;
        dbs.Close();
        MsgWindowsFixture::TearDown();
    }
    // Stores one message of `lines` lines ("<name> line <i>") at host time `when`.
    void StoreMessage(int market, u32 when, const char* group, const std::string& name, int lines)
    {
        MESSAGE_LINE_RECORD r{};
        r.log_time = when;
        r.seq_low = seq++;
        r.seq_high = 0;
        std::strncpy(r.category, group, sizeof r.category);
        r.txn_code = 2222;
        r.line_count = int16_t(lines);
        for (int i = 0; i < lines; ++i)
            std::snprintf(r.lines[i], sizeof r.lines[i], "%s line %d", name.c_str(), i);
        r.stream = -1;
        ASSERT_EQ(db.AddMessageToLDB(&r, int16_t(market)), 0);
    }
};

} // namespace kztest
