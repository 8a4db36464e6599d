#pragma once
// "General Configuration": names and edits a connection profile of the workstation (market,
// keyboard, log and report drives, local address, and the protocol, address and port of each
// market's broadcast and of the interactive connection). Several named profiles live side by
// side; the page lists them, loads the one chosen and saves the edited one under the name typed,
// only while no market is logged on, and then ends the application for a restart.
#include "config/CConfigPage.h"
#include "settings/AppSettingsFields.h"

class CConfig;
class QComboBox;
class QLabel;
class QLineEdit;

class CGeneralConfig : public CConfigPage
{
    Q_OBJECT
public:
    explicit CGeneralConfig(QWidget* parent = nullptr);
    ~CGeneralConfig() override;

    void OnInitDialog() override;
    void OnSetActive() override;
    bool OnApply() override;
    void OnOK() override;
    void OnCancel() override;
    bool CanApply() const override;

    void OnSelChangeConfigName();
    void OnKillFocusConfigName();
    void OnSelChangeCMProtocol();
    void OnSelChangeZORAProtocol();
    void OnSelChangeInteractiveProtocol();

    // Moves the page to and from a helper's connection record.
    void ControlsToRecord(CConfig& config);
    void RecordToControls(CConfig& config);
    // The helper the page works with: that of the session's active market.
    static CConfig& ActiveConfig();

    // The drive entries as the lists show them ("[-c-]"), from the drives this workstation maps.
    static QStringList DriveList();

    // Data exchange: true from the controls to the members.
    void UpdateData(bool fromControls);
    // The broadcast fields as the members hold them: true when every UDP broadcast's group, port
    // and interface address can work; otherwise a box names those that cannot, the first of
    // them gets the cursor, and nothing may be saved.
    bool BroadcastSettingsUsable();

    int m_bNameCheckArmed = 1;
    QString m_strInitialConfigName;
    QString m_strConfigName, m_strMarket, m_strKeyboard, m_strLogDrive, m_strLocalAddress, m_strLocalIPAddress;
    QString m_strCMProtocol, m_strCMAddress, m_strCMPort;
    QString m_strZORAProtocol, m_strZORAAddress, m_strZORAPort;
    QString m_strInteractiveProtocol, m_strInteractiveAddress, m_strInteractivePort;
    QString m_strReportDrive;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SelectDefaults();
    void ShowProtocol(QComboBox* protocol, const char* acting, QLabel* addressLabel, const char* addressCaption,
                      QLabel* portLabel, const char* portCaption, QLineEdit* address, const QString& addressValue,
                      QLineEdit* port, const QString& portValue);

    // What each market's helper held when the page was made: looking at a profile loads it into
    // the helper, and a market keeps connecting with what it had unless the page stored one for it.
    struct Kept {
        CONNECTION_SETTINGS record{};
        CONNECTION_SETTINGS alt{};
        QString name;
        int stores = 0;   // the market's saves, of any page, when the page was made
    };
    Kept m_Kept[2];

    QComboBox* m_pConfigName;
    QComboBox* m_pMarket;
    QComboBox* m_pKeyboard;
    QComboBox* m_pLogDrive;
    QComboBox* m_pReportDrive;
    QLineEdit* m_pLocalAddress;
    QLineEdit* m_pLocalIPAddress;
    QComboBox* m_pEiconServer;
    QComboBox* m_pCMProtocol;
    QLineEdit* m_pCMAddress;
    QLineEdit* m_pCMPort;
    QComboBox* m_pZORAProtocol;
    QLineEdit* m_pZORAAddress;
    QLineEdit* m_pZORAPort;
    QComboBox* m_pInteractiveProtocol;
    QLineEdit* m_pInteractiveAddress;
    QLineEdit* m_pInteractivePort;
    QLabel* m_pCMAddressLabel;
    QLabel* m_pCMPortLabel;
    QLabel* m_pZORAAddressLabel;
    QLabel* m_pZORAPortLabel;
    QLabel* m_pInteractiveAddressLabel;
    QLabel* m_pInteractivePortLabel;
};
