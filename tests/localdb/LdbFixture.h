/*
 * Gives each test a fresh temporary folder holding the common database and individual databases 0
 * and 1, opened in SetUp and closed and deleted in TearDown. The environment hooks collect log
 * lines and message boxes into vectors under one mutex, read back by Logged and by the tests, and
 * the open and close hooks go through the same helpers the tests call. Free helpers fill
 * fixed-size text fields and drop a table behind an open database.
 */
#pragma once
// A temporary database folder, the common and both individual databases open for the test's
// thread, and the hooks recording log lines and message boxes.
#include "localdb/CRDMDB.h"
#include "localdb/LdbHooks.h"
#include "platform/recordstore/Task.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

class LdbTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp fills in the X's of this writable buffer in place, and folder copies the result.
        char tmpl[] = "/tmp/kz_ldb_XXXXXX";
        folder = mkdtemp(tmpl);
        kz::recordstore::Task::SetLockWait(std::chrono::milliseconds(200));
        // Reset here and again in TearDown, so a test that changes it does not pass its setting to
        // the next test.
        kz::recordstore::Task::FailWriteAfter(0);
        LdbEnvironment env;
        // Pushed under mutex because Logged and the tests' readers take the same lock before
        // scanning or copying these vectors.
        env.writeAppLog = [this](const std::string& t) {
            std::lock_guard lock(mutex);
            log.push_back(t);
        };
        env.messageBox = [this](const std::string& t, const std::string&) {
            std::lock_guard lock(mutex);
            boxes.push_back(t);
        };
        // Only Batch1EndTime has a value, read from batch1 when the hook runs, so a test can set
        // batch1 after SetUp.
        env.readSetting = [this](int, const std::string& name) { return name == "Batch1EndTime" ? batch1 : ""; };
        env.writeSetting = [this](int m, const std::string& n, const std::string& v) {
            settings.push_back(std::to_string(m) + ":" + n + "=" + v);
        };
        // These hooks answer 1 when the fixture's helper returns 0 and 0 otherwise.
        env.openIndividualDb = [this](int m) { return OpenIdv(static_cast<int16_t>(m)) == 0 ? 1 : 0; };
        env.closeIndividualDb = [this](int m) { return db.CloseDatabase(static_cast<int16_t>(m)) == 0 ? 1 : 0; };
        env.openCommonDb = [this](int) { return OpenCommon() == 0 ? 1 : 0; };
        env.multiStream = [this](int) { return multiStream; };
        SetLdbEnvironment(env);
        db.InitTFS(folder.c_str());
        ASSERT_EQ(OpenCommon(), 0);
        ASSERT_EQ(OpenIdv(0), 0);
        ASSERT_EQ(OpenIdv(1), 0);
    }

    void TearDown() override
    {
        db.CloseThreadDatabases();
        kz::recordstore::Task::FailWriteAfter(0);
        // An empty environment drops the lambdas that capture this before the fixture is
        // destroyed.
        SetLdbEnvironment(LdbEnvironment{});
        std::filesystem::remove_all(folder);
    }

    int16_t OpenCommon() { return db.OpenDatabase(folder.c_str(), folder.c_str(), 0, "ComKovaZoraDB", "s", "Comm0", folder.c_str(), -1); }

    int16_t OpenIdv(int16_t m)
    {
        const std::string name = m == 0 ? "User101" : "User202";
        return db.OpenDatabase(folder.c_str(), folder.c_str(), 0, name.c_str(), "s", "x", folder.c_str(), m);
    }

    bool Logged(const std::string& part)
    {
        std::lock_guard lock(mutex);
        for (const auto& l : log)
            if (l.find(part) != std::string::npos)
                return true;
        return false;
    }

    std::string folder;
    CRDMDB db;
    std::mutex mutex;
    std::vector<std::string> log;
    std::vector<std::string> boxes;
    std::vector<std::string> settings;
    std::string batch1;
    bool multiStream = false;
};

// Zeroes the whole field, then copies at most n-1 bytes, so the text always ends in a zero byte
// and longer text is cut: "ABCDE" into char[4] stores ABC and a zero.
inline void SetText(char* dst, size_t n, const char* src)
{
    std::memset(dst, 0, n);
    std::memcpy(dst, src, strnlen(src, n - 1));
}

// sizeof(field) gives the buffer's size only when field is an array; a pointer would give the
// pointer's size.
#define SET_TEXT(field, text) SetText(field, sizeof(field), text)

// Drops a record type's table through a connection of its own while the database stays open,
// so the open database's next finds on it fail in the store (not as "absent").
inline void DropTableBehindTheDatabase(const std::string& path, int recordType)
{
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    // Each record type's table is named r followed by its type number.
    const std::string sql = "DROP TABLE r" + std::to_string(recordType);
    EXPECT_EQ(sqlite3_exec(other, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
}
