/*
 * Opens the common database and the individual databases of markets 0 and 1 in one folder, through
 * the CRDMDB it wraps. It can also install an LdbEnvironment whose callbacks reopen or close those
 * databases through the same object, turning a 0 status into 1 and anything else into 0. Close
 * undoes whichever of the two steps was done.
 */
#include "TempDatabases.h"

#include "localdb/LdbHooks.h"
#include "platform/recordstore/Task.h"

#include <filesystem>

namespace kztest {

::testing::AssertionResult TempDatabases::Open(const std::string& folder, std::chrono::milliseconds lockWait)
{
    m_folder = folder;
    std::error_code ec;
    // The error code is discarded; Open reports only the status of the database opens.
    std::filesystem::create_directories(m_folder, ec);
    kz::recordstore::Task::SetLockWait(lockWait);
    m_db.InitTFS(m_folder.c_str());
    // The flag is set before any open, so Close also closes databases that are already open when a
    // later open fails.
    m_open = true;
    if (const int16_t r = OpenCommon(); r != 0)
        return ::testing::AssertionFailure() << "common database: " << r;
    for (int16_t market = 0; market < 2; ++market)
        if (const int16_t r = OpenIdv(market); r != 0)
            return ::testing::AssertionFailure() << "individual database of market " << market << ": " << r;
    return ::testing::AssertionSuccess();
}

void TempDatabases::InstallEnvironment()
{
    LdbEnvironment env;
    // The callbacks capture this, which is why Close resets the environment before the object goes
    // away.
    env.openIndividualDb = [this](int m) { return OpenIdv(static_cast<int16_t>(m)) == 0 ? 1 : 0; };
    env.closeIndividualDb = [this](int m) { return m_db.CloseDatabase(static_cast<int16_t>(m)) == 0 ? 1 : 0; };
    env.openCommonDb = [this](int) { return OpenCommon() == 0 ? 1 : 0; };
    SetLdbEnvironment(env);
    m_environment = true;
}

void TempDatabases::Close()
{
    if (m_open)
        m_db.CloseThreadDatabases();
    if (m_environment)
        SetLdbEnvironment(LdbEnvironment{});
    m_open = m_environment = false;
}

int16_t TempDatabases::OpenCommon()
{
    // The common database is opened with market -1, and the individual ones with their own market
    // number.
    return m_db.OpenDatabase(m_folder.c_str(), m_folder.c_str(), 0, "ComKovaZoraDB", "s", "Comm0", m_folder.c_str(), -1);
}

int16_t TempDatabases::OpenIdv(int16_t market)
{
    const char* name = market == 0 ? "User101" : "User202";
    return m_db.OpenDatabase(m_folder.c_str(), m_folder.c_str(), 0, name, "s", "x", m_folder.c_str(), market);
}

} // namespace kztest
