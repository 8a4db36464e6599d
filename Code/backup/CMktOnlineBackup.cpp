/*
 * Supplies the backup writer's shared base: at construction it captures the database pointer, a
 * snapshot of the session values of market slot 1, and a default opener. A run then calls
 * OpenDatabase, which asks that opener, and MatchBookType, which filters order records by book
 * type. The header's setters can replace the database, the session and the opener before a run.
 */
#include "backup/CMktOnlineBackup.h"

#include "platform/KzMessageBox.h"
#include "platform/KzWindow.h"
#include "session/CAppSession.h"

CMktOnlineBackup::CMktOnlineBackup()
{
    // When the application holds no database pointer, the one GetKovaPlusDB returns is used
    // instead.
    m_pDB = gApp.m_pDB ? gApp.m_pDB : GetKovaPlusDB();
    const CMarketSession& zora = gApp.m_MarketSession[1];
    // Logged off means that no market at all is logged on, not only slot 1.
    m_Session.bLoggedOff = gApp.GetLoggedOnMarketCount() == 0;
    m_Session.lUserId = zora.m_lUserId;
    m_Session.lSignOnUserId = zora.m_lSignOnUserId;
    m_Session.nManagerType = zora.m_nManagerType;
    m_Session.bDealerSignOn = zora.m_bDealerSignOn != 0;
    // The opener runs on whichever thread calls OpenDatabase, so the thread's slot is looked up at
    // call time and not at construction.
    m_fnOpen = [] {
        // The thread that already holds the database opens nothing: the full open also lays out
        // the user's folder, which is the logon's work and not the backup's.
        const int slot = gApp.GetThreadIndex(kz::GetCurrentThreadId());
        // A thread the registry does not know (slot below 0) goes straight to the full open.
        if (slot >= 0) {
            auto lock = gApp.LockRegistry();
            if (gApp.m_ThreadUserDBOpen[slot][1])
                return true;
        }
        // Only a return of exactly 1 counts as opened.
        return gApp.OpenIndividualDB(1) == 1;
    };
}

CMktOnlineBackup::~CMktOnlineBackup() = default;

void CMktOnlineBackup::MakeBlankString(std::string& out, int n)
{
    // For example n = 3 gives three blanks, while n = 0, n = 50 or a negative n gives an empty
    // string.
    out = n > 0 && n < 50 ? std::string(size_t(n), ' ') : std::string();
}

BOOL CMktOnlineBackup::OpenDatabase()
{
    // A missing opener fails the same way as one that returns false.
    if (m_fnOpen && m_fnOpen())
        return TRUE;
    kz::MessageBox(QStringLiteral("Error while opening  Individual database"), QStringLiteral("KOVAZORA"),
                   MB_OK | MB_ICONHAND);
    return FALSE;
}

BOOL CMktOnlineBackup::MatchBookType(const ldb_order_info& record, int bookType) const
{
    const int16_t type = record.book_type;
    // A bookType of 0 keeps every record; otherwise only an exact match counts, so bookType 3
    // keeps only records whose book_type is 3.
    return bookType == 0 || type == bookType ? TRUE : FALSE;
}
