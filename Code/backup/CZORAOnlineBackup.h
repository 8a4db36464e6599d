#pragma once
// The backup writer of the lending market: "ORDERZORA.TXT" and "TRADEZORA.TXT" by default, one
// comma-separated line per selected order or trade, each line ended by CR LF in the file.
#include "backup/CMktOnlineBackup.h"

class CZORAOnlineBackup : public CMktOnlineBackup {
public:
    CZORAOnlineBackup() = default;
    ~CZORAOnlineBackup() override;

    int RunBackup(BOOL allBuy, BOOL allSell, const BACKUP_CATEGORY (&categories)[2],
                  BACKUP_CRITERIA& criteria) override;
    int CheckBackupFile(int kind, QString& path, const BACKUP_CATEGORY (&categories)[2]) override;

    // The default file name of a kind.
    static QString DefaultFileName(int kind);
    // The full path of a kind's file in the folder.
    QString TargetPath(int kind) const;

    // Builds one line (line feed included) into the kind's list; the security's name and, for
    // orders, its daily price range text come from the security master.
    void WriteOrderLine(ldb_order_info record, const std::string& name, const std::string& dpr);
    void WriteTradeLine(ldb_order_info record, const std::string& name);

    const std::vector<std::string>& OrderLines() const { return m_arrOrderLines; }
    const std::vector<std::string>& TradeLines() const { return m_arrTradeLines; }

    // Whether a record passes the selection of the run (client, security, side, book type,
    // time window and number range).
    BOOL IsRecordSelected(const ldb_order_info& record, i32 expiry) const;

private:
    static bool IsOrderRecord(const ldb_order_info& r) { return r.state <= 8; }
    static bool IsTradeRecord(const ldb_order_info& r) { return r.state >= 11; }
    BOOL IsAnythingChosen() const;
    BOOL IsSideChosen() const;
    int GetBackupMode() const;
    BOOL SelectBySide(const ldb_order_info& record) const;
    BOOL IsInTimeWindow(const ldb_order_info& record) const;
    BOOL IsInNumberRange(const ldb_order_info& record) const;
    int CollectRecords();
    void WriteRecord(const ldb_order_info& record, int instrumentCode);
    // The security-master record of a stored order or trade: its contract as stored, or else the
    // lending market's security of its symbol, series and settlement date.
    bool FindSecurity(const ldb_order_info& record, ldb_security_info& out);
    const std::vector<std::string>& LendingInstruments();
    // Writes a kind's lines to its target (after the target's content in an adding run);
    // 0, or the kind's file error.
    int WriteTarget(int kind, const std::vector<std::string>& lines);
    int InstrumentColumn(const ldb_order_info& record) const;
    std::string UserColumn() const;
    std::string BranchColumn(const ldb_order_info& record) const;
    struct Line;
    // The columns both lines have after the security: its name, the instrument, the book type
    // and group, the user, the branch and the side.
    void AddEntryColumns(Line& add, const ldb_order_info& r, const std::string& name) const;
    // The client's columns of both lines: client type, account, participant, participant type,
    // auction number and settlement period.
    void AddClientColumns(Line& add, const ldb_order_info& r, bool order) const;

    BACKUP_CATEGORY m_Category[2];
    i32 m_bAllSell = 0;
    i32 m_bAllBuy = 0;
    std::vector<std::string> m_arrOrderLines;
    std::vector<std::string> m_arrTradeLines;
    std::vector<std::string> m_LendingInstruments;
    bool m_bInstrumentsRead = false;
};
