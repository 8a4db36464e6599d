#pragma once
// The client master: the member's client accounts in the common local database, searched,
// added, modified, deleted, uploaded from a comma-separated file (results in a ".out" file beside
// it), saved to a text file, and backed up at Exit. The debarred client list (CDebarredCliList)
// is the same dialog on the debarred table with its stricter rules.
#include "localdb/ldb_records_clients.h"

#include <QDialog>
#include <QString>

#include <string>
#include <vector>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

class CClientMasterUpdt : public QDialog
{
    Q_OBJECT
public:
    enum {
        IDC_ACCOUNT = 1082, IDC_PARTICIPANT = 1007, IDC_NAME = 1004, IDC_PAN = 1130, IDC_SEARCH = 9, IDC_LIST = 1081,
        IDC_ADD = 1000, IDC_MODIFY = 1001, IDC_DELETE = 1002, IDC_SELECT_ALL = 1035, IDC_SAVE = 1083,
        IDC_FILE = 1084, IDC_BROWSE = 1085, IDC_UPLOAD = 1006, IDC_MARKET = 1086, IDC_EXIT = 8, IDC_STATUS = 1005
    };

    explicit CClientMasterUpdt(QWidget* parent = nullptr);
    ~CClientMasterUpdt() override;

    // Order entry: the account an order named, to be added, in the order's market.
    int PresetAccount(int market, const QString& account);

    QWidget* Item(int id) const;
    QString Text(int id) const;
    void SetText(int id, const QString& text);
    bool IsEnabled(int id) const;
    QString Status() const;
    int Market() const { return m_nMarket; }
    QList<QStringList> Rows() const;
    void SelectRows(const std::vector<int>& rows);

    void OnSearch();
    void OnAdd();
    void OnModify();
    void OnDelete();
    void OnSelectAll();
    // The upload of the file named in the File Name edit.
    void OnUpload();
    // Saves the member's clients to `path`; false when the file could not be written.
    bool SaveTo(const QString& path);
    // Ends the dialog: the folders remembered (client master only) and the backup written.
    void OnExit();
    // The backup file of the member's clients (client master only).
    QString BackupFilePath() const;

protected:
    CClientMasterUpdt(bool debarred, QWidget* parent);
    void reject() override;

private:
    struct Record
    {
        std::string account, name, participant, pan;
    };
    void Build();
    QLineEdit* AddEdit(int id, int row, int column, int max);
    QPushButton* AddButton(int id, const QString& text, int row, int column);
    void BuildSearchFields();
    // Keeps of the typed text what the field may hold, in upper case.
    void KeepAllowed(QLineEdit* edit, int id, const QString& typed);
    void BuildList();
    void BuildButtons();
    void BuildUploadRow();
    void BuildMarketRow();
    // The folders the save and upload dialogs open in: the user's, or those remembered.
    void ReadFolders();
    void OnSave();
    void OnBrowse();
    void Enable(int id, bool enable);
    void ShowStatus(const QString& text);
    std::string MemberId() const;
    void FillList(bool newSearch);
    std::vector<ldb_client_info> SearchRecords(const std::string& account, const std::string& name,
                                               const std::string& participant, const std::string& pan, int* result) const;
    ldb_client_info MakeRecord(const Record& r) const;
    bool ParticipantKnown(const std::string& participant) const;
    int Insert(const ldb_client_info& record);
    int Modify(const ldb_client_info& record);
    int Remove(const ldb_client_info& record);
    int AccountExists(const std::string& account) const;
    void UpdateDebarredFlag() const;
    void DropModification();
    void WriteBackup();

    const bool m_bDebarred;
    QGridLayout* m_pGrid = nullptr;
    QLabel* m_pStatus = nullptr;
    QTreeWidget* m_pList = nullptr;
    bool m_bLoadOnModify = true;
    bool m_bModifyInProgress = false;
    int m_nMarket = 0;
    int m_nPresetMarket = -1;
    QString m_strPresetAccount;
    QString m_strSearchAccount, m_strSearchParticipant, m_strSearchName;
    QString m_strUploadFolder, m_strSaveFolder;
    bool m_bEnded = false;
};
