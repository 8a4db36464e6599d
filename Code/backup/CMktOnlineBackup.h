#pragma once
// The backup writer: turns the user's stored orders and trades of a market into the backup
// files of the folder the user chose. One writer serves one run; the dialog makes a new one for
// every run. A run never leaves a target file half written: each file is written in full beside
// its target and takes the target's place only when complete, and a file of a kind with nothing
// selected is left as it was.
#include "backup/BackupTypes.h"
#include "localdb/CKovaPlusDB.h"
#include "platform/KzTypes.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

// What the lines take from the session: whether a market is logged on, and its user.
struct BACKUP_SESSION {
    bool bLoggedOff = true;
    i64 lUserId = 0;
    i64 lSignOnUserId = 0;     // the dealer a manager signed on for, else the user itself
    int nManagerType = 0;
    bool bDealerSignOn = false; // a manager signed on for a dealer
};

class CMktOnlineBackup {
public:
    CMktOnlineBackup();
    virtual ~CMktOnlineBackup();
    CMktOnlineBackup(const CMktOnlineBackup&) = delete;
    CMktOnlineBackup& operator=(const CMktOnlineBackup&) = delete;

    // The one call that performs a backup; a result code of backup::.
    virtual int RunBackup(BOOL allBuy, BOOL allSell, const BACKUP_CATEGORY (&categories)[2],
                          BACKUP_CRITERIA& criteria) = 0;
    // 0 when the kind's file exists in the folder, else 2 (no such file) or 3 (no such folder).
    // `path` holds the folder on entry and the file's full path on return.
    virtual int CheckBackupFile(int kind, QString& path, const BACKUP_CATEGORY (&categories)[2]) = 0;

    // Set to 1 by the dialog for a timed run: such a run adds its lines to the files.
    i32 m_bPeriodic = 0;

    // Where the records come from, and the session values of the lines (tests set their own).
    void SetDatabase(CKovaPlusDB* db) { m_pDB = db; }
    void SetSession(const BACKUP_SESSION& session) { m_Session = session; }
    void SetOpenDatabase(std::function<bool()> open) { m_fnOpen = std::move(open); }

    // n blanks for 0 <= n < 50, else empty.
    static void MakeBlankString(std::string& out, int n);

protected:
    virtual BOOL OpenDatabase();
    virtual BOOL MatchBookType(const ldb_order_info& record, int bookType) const;

    const BACKUP_CRITERIA* m_pCriteria = nullptr;
    i32 m_nMode = 0;
    QString m_strFolder;
    CKovaPlusDB* m_pDB = nullptr;
    BACKUP_SESSION m_Session;
    std::function<bool()> m_fnOpen;
};
