#pragma once
// A real local database in a test's own folder: the common database and both markets'
// individual ones, opened for the calling thread as a logged-on terminal has them, and, where the
// code under test opens and closes them itself, the environment that does so.
#include "localdb/CRDMDB.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace kztest {

class TempDatabases
{
public:
    explicit TempDatabases(CRDMDB& db) : m_db(db) {}
    ~TempDatabases() { Close(); }
    TempDatabases(const TempDatabases&) = delete;
    TempDatabases& operator=(const TempDatabases&) = delete;

    // Starts the store in `folder` (made when missing) with the given wait for a record lock and
    // opens the three databases.
    ::testing::AssertionResult Open(const std::string& folder, std::chrono::milliseconds lockWait);
    // The environment opens the databases again here, and closes individual ones, on request.
    void InstallEnvironment();
    // Closes what the calling thread has open and forgets the environment.
    void Close();

    int16_t OpenCommon();
    int16_t OpenIdv(int16_t market);
    const std::string& Folder() const { return m_folder; }
    CRDMDB& Db() { return m_db; }

private:
    CRDMDB& m_db;
    std::string m_folder;
    bool m_open = false;
    bool m_environment = false;
};

} // namespace kztest
