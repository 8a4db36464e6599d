#pragma once
// The online backup dialog ("OnLineBackUp"): one modeless dialog in the main GUI thread that
// backs up the lending market's orders and trades, once (OK) or at a fixed interval (Start).
// While the lending market is logged on it backs up that user's data; while no market is logged
// on, the data of the user whose member id and user id are typed, when that user's database
// lies on this workstation.
//
// Consecutive runs take consecutive windows of time: each window includes its start and
// excludes its end, and the next timed run starts where the last run ended. A timed run never
// starts while another run of the dialog is still going; unticking the periodic box stops the
// timer; an interval of 00:00 is refused.
#include "backup/BackupTypes.h"
#include "backup/CMktOnlineBackup.h"
#include "controls/CDialogTemplate.h"

#include <QString>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimeEdit;
class QTimer;

class COnlineBackUp : public CDialogTemplate {
public:
    explicit COnlineBackUp(QWidget* parent = nullptr);
    ~COnlineBackUp() override;

    // Command 7017: shows the one dialog, making it on first use.
    static void OnOnlineBackup();
    static COnlineBackUp* Instance();
    // This dialog's runs write through writers of this factory (a test's own database); empty:
    // the lending market's writer.
    using WriterFactory = std::function<std::unique_ptr<CMktOnlineBackup>()>;
    void SetWriterFactory(WriterFactory factory) { m_WriterFactory = std::move(factory); }

    // The dialog's handlers.
    void OnOK();
    void OnTimer();
    void OnStartStop();
    void OnPeriodicCheck(bool checked);
    void OnCategoryChange(int category);
    void OnCategoryCheck(bool checked);
    void OnAllBorrow(bool checked);
    void OnAllLend(bool checked);
    void OnExit();
    void OnInstrumentChange();
    // The option type or the book type changed: the security fields are set up again for the
    // instrument, keeping what was typed (nothing is kept for instrument "ALL").
    void OnSelectionFieldChange();
    // The client box's choices: "All", "All Clients", "Pro", then the client master's accounts.
    QStringList ClientChoices() const;
    // Another market chosen in "Login Market": the dialog is set up again for it.
    void OnLoginMarketChange();
    // The client typing rule: letters and digits only; each other character typed is removed,
    // with a beep, and the caret moves back over it. Answers the number removed.
    static int TypeClient(QString& text, int& caret);

    // 0 "Trade", 1 "Order".
    int GetCategoryIndex() const;
    static int GetBookTypeCode(const QString& text);
    // The time typing rule (HH:MM, hours 00-23): `text` and `caret` after a character was typed
    // just before the caret; the character is refused (removed) or a ':' is put before it.
    static void TypeTime(QString& text, int& caret);
    QString StatusText() const;
    bool IsTimerRunning() const { return m_bTimerRunning != 0; }
    int TimerInterval() const;
    const BACKUP_CRITERIA& Criteria() const { return m_Criteria; }
    // The host time at which the last run's window ended (0 before the first run).
    i64 LastEnd() const { return m_lLastEnd; }

    // The controls, for the tests.
    QComboBox* m_pLoginMarket = nullptr;
    QLineEdit *m_pMemberId = nullptr, *m_pUserId = nullptr, *m_pBranchId = nullptr;
    QComboBox* m_pClient = nullptr;
    QComboBox* m_pInstrument = nullptr;
    // The security selection of the template: market type (1034), instrument (1047), symbol
    // (1040), series (1041), expiry (1042); strike (1043) and option type (1044) stay hidden.
    QComboBox* m_pMarketType = nullptr;
    QLineEdit *m_pSymbol = nullptr, *m_pSeries = nullptr, *m_pExpiry = nullptr, *m_pStrike = nullptr;
    QComboBox* m_pOptionType = nullptr;
    QLineEdit *m_pStartDate = nullptr, *m_pEndDate = nullptr, *m_pStartTime = nullptr, *m_pEndTime = nullptr;
    QCheckBox* m_pPeriodic = nullptr;
    QTimeEdit* m_pInterval = nullptr;
    QComboBox* m_pBookType = nullptr;
    QLineEdit* m_pFolder = nullptr;
    QLineEdit* m_pFormat = nullptr;
    QPushButton* m_pBrowse = nullptr;
    QListWidget* m_pCategories = nullptr;
    QGroupBox *m_pSecurityGroup = nullptr, *m_pCategoryGroup = nullptr;
    QCheckBox *m_pCategoryCheck = nullptr, *m_pBorrow = nullptr, *m_pLend = nullptr;
    QLineEdit *m_pStartNo = nullptr, *m_pEndNo = nullptr, *m_pFileName = nullptr;
    QCheckBox *m_pAllBorrow = nullptr, *m_pAllLend = nullptr;
    QPushButton *m_pOK = nullptr, *m_pStartStop = nullptr, *m_pExit = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override { OnExit(); }

private:
    void CreateControls();
    void CreateCategoryControls();
    bool CheckUserAndClient();
    bool ReadWindowTexts(bool timed, i64 now, QString& startDate, QString& endDate, QString& startTime,
                         QString& endTime);
    bool CheckBackupFiles(bool timed);
    void LayOutControls(QGridLayout* grid);
    void Connect();
    void SetUpMarket();
    void FillClientAccounts();
    void FillUserFields();
    void SetDefaultDateTime();
    void SetUpCategoryControls(int category);
    void LoadCategoryControls(int category);
    void ShowStatus(const QString& text);
    void RunBackupZORA(bool timed);
    int CheckInputZORA(bool timed);
    int ValidateRangesZORA();
    bool CheckWindowAndRanges();
    void ShowResult(int result, bool timed);
    void ReleaseResources();
    static bool LoggedOff();
    static i64 HostNow();
    std::unique_ptr<CMktOnlineBackup> MakeWriter() const;
    WriterFactory m_WriterFactory;

    BACKUP_CATEGORY m_CategoryZORA[2];
    BACKUP_CRITERIA m_Criteria;
    std::unique_ptr<CMktOnlineBackup> m_pWriter;
    QString m_strFolder;
    QLabel* m_pStatus = nullptr;
    QTimer* m_pTimer = nullptr;
    i32 m_bTimerRunning = 0;
    i32 m_bInTimedRun = 0;
    i32 m_bInRun = 0;
    i32 m_bCommonOpened = 0;
    i64 m_lLastEnd = 0;
    i64 m_lRunEnd = 0;
    int m_nMarket = -1;
    int m_nCategory = 0;
};

// Installs command 7017 (the online backup) into the frame's commands.
void InstallOnlineBackup();
