#pragma once
// "Order Entry Default": a market's order-entry defaults and switches, for each market signed on
// (the lending market first). Save keeps them in the session's order-entry settings, the market
// user's settings, the market's individual database (with the copy the order initiator starts
// new orders from); Exit writes the backup file of the stored record.
#include <QDialog>
#include <QString>

class QButtonGroup;
class QGridLayout;
struct ldb_ord_ent_def;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class COrderEntryDefault : public QDialog {
public:
    explicit COrderEntryDefault(QWidget* parent = nullptr);

    // The dialog's two buttons.
    void OnSave();
    void OnExit();

    // Controls, by their ids.
    QComboBox* m_pMarket = nullptr;        // 1085
    QRadioButton* m_pEnable = nullptr;     // 1107
    QRadioButton* m_pDisable = nullptr;    // 1108
    QCheckBox* m_pClientWarning = nullptr; // 1109
    QCheckBox* m_pAccountNo = nullptr;     // 1135
    QCheckBox* m_pParticipant = nullptr;   // 1136
    QCheckBox* m_pWarningCheck = nullptr;  // 1175
    QComboBox* m_pMarketType = nullptr;    // 1003
    QComboBox* m_pProCli = nullptr;        // 1022
    QLabel* m_pAccountLabel = nullptr;     // 1032
    QComboBox* m_pAccount = nullptr;       // 1030
    QRadioButton* m_pMarketWatch = nullptr; // 1001
    QRadioButton* m_pRegularLot = nullptr; // 1002
    QRadioButton* m_pCancelActive = nullptr; // 1179
    QRadioButton* m_pCancelPassive = nullptr; // 1180
    QLineEdit* m_pRemarks = nullptr;       // 1031
    QLabel* m_pStatus = nullptr;           // 1028

    // The market whose defaults the dialog shows (0 capital, 1 lending), -1 with none signed on.
    int Market() const { return m_nMarket; }
    // The backup file of the market's record: <user database folder>/defaultord<user id>.dat.
    static QString BackupFilePath(int market);

protected:
    void reject() override;

private:
    void BuildChoices(QGridLayout* grid);
    void BuildGroups(QGridLayout* grid);
    void Connect();
    bool FillDefaultsRecord(ldb_ord_ent_def& record);
    void StoreDefaultsRecord(const ldb_ord_ent_def& record, bool changed);
    void LoadDefaults();
    void ApplySwitches();
    // Another market chosen in the Market list: its defaults and switches are shown.
    void OnMarketChosen();
    void EnableDefaultControls(bool enable);
    void OnProCliChanged();
    void OnAccountNoClicked();
    void OnAccountEdited(const QString& text);
    void StoreSettings();
    void WriteBackupFile();
    void WriteStpValue();

    int m_nMarket = -1;
    bool m_bClosing = false;
};
