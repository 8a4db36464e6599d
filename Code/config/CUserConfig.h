#pragma once
// "User Configuration": the display settings of one user of one market (menu and toolbar look,
// report printing, the market watch font). Saved only while no market is logged on; saving
// ends the application for a restart.
#include "config/CConfigPage.h"

class CConfig;
class QCheckBox;
class QComboBox;

class CUserConfig : public CConfigPage
{
    Q_OBJECT
public:
    explicit CUserConfig(QWidget* parent = nullptr);

    void OnInitDialog() override;
    void OnSetActive() override;
    bool OnApply() override;
    void OnOK() override;
    bool CanApply() const override;

    void OnSelChangeUserId();
    void OnSelChangeMarket();
    void OnEditUpdateUserId();
    void ShowUserSettings(const QString& userId);

    void UserControlsToRecord(CConfig& config);
    void UserRecordToControls(CConfig& config);
    void UpdateData(bool fromControls);

    int m_bCMTicker = 0, m_bZORATicker = 0, m_bMenu = 0, m_bToolbar = 0;
    QString m_strView, m_strUserId, m_strMarket;
    int m_bBroadcastPrint = 0, m_bInteractivePrint = 0;
    QString m_strFontName = QStringLiteral("Verdana");
    QString m_strFontSize = QStringLiteral("12");

private:
    void FillMarkets();
    void FillFonts();
    void FillUserIds();
    // 0 for "CM", 1 for "ZORA", -1 when no market is chosen.
    int MarketIndex() const;
    // The longest user id of the chosen market: 4 on the lending market, else 5.
    int UserIdLimit() const;

    QComboBox* m_pMarket;
    QComboBox* m_pUserId;
    QCheckBox* m_pMenu;
    QCheckBox* m_pToolbar;
    QCheckBox* m_pInteractive;
    QCheckBox* m_pBroadcast;
    QComboBox* m_pFontName;
    QComboBox* m_pFontSize;
    bool m_bInEditUpdate = false;
};
