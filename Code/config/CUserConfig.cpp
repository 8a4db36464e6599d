/*
 * The "User Configuration" page picks a market and a user ID, shows that user's menu, toolbar and
 * report-printing switches and the market watch font, and saves them only while no market is
 * logged on. OnInitDialog fills the lists from the logged-on markets or, when logged off, from the
 * market keys under the user settings key. Choosing a market or a user loads that record into the
 * market's CConfig profile, and UserRecordToControls copies it to the members and then, through
 * UpdateData, to the controls. Saving runs the other way through UserControlsToRecord and
 * StoreUserSettings, then ends the application through CSysConfiguration::Quit so the next start
 * reads the new settings. The font name and size live in the session, not in the user record.
 */
#include "config/CUserConfig.h"

#include "config/ConfigControls.h"

#include "platform/KzMessageBox.h"
#include "session/CAppSession.h"
#include "settings/CAppRegistry.h"
#include "settings/KzSettings.h"
#include "shell/CConfig.h"
#include "shell/CKOVAPLUSApp.h"
#include "config/CSysConfiguration.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

using namespace configui;

namespace {


// Only a flag equal to exactly 1 counts as logged on; any other value counts as logged off.
bool LoggedOn(int m) { return gApp.m_MarketSession[m].m_bLoggedOn == 1; }
int LoggedOnCount() { return int(LoggedOn(0)) + int(LoggedOn(1)); }

QCheckBox* MakeCheck(QWidget* parent, const char* id, const char* text)
{
    auto* box = new QCheckBox(QString::fromLatin1(text), parent);
    box->setObjectName(QString::fromLatin1(id));
    return box;
}



// The length limit reaches only a box that has a line edit; a box without one is left unchanged.
void SetUserIdLimit(QComboBox* box, int limit)
{
    if (box->lineEdit())
        box->lineEdit()->setMaxLength(limit);
}

} // namespace

CUserConfig::CUserConfig(QWidget* parent) : CConfigPage(QStringLiteral("User Configuration"), parent)
{
    setObjectName(QStringLiteral("UserConfiguration"));
    m_pMarket = MakeList(this, "1085", false);
    m_pUserId = MakeList(this, "1027", true);
    m_pMenu = MakeCheck(this, "1023", "Menu");
    m_pToolbar = MakeCheck(this, "1024", "Toolbar");
    m_pInteractive = MakeCheck(this, "1031", "Interactive");
    m_pBroadcast = MakeCheck(this, "1032", "Broadcast");
    m_pFontName = MakeList(this, "1150", false);
    m_pFontSize = MakeList(this, "1151", false);

    auto group = [this](const char* title, QLayout* inner) {
        auto* box = new QGroupBox(QString::fromLatin1(title), this);
        box->setLayout(inner);
        return box;
    };
    auto* market = new QVBoxLayout;
    market->addWidget(m_pMarket);
    auto* user = new QVBoxLayout;
    user->addWidget(m_pUserId);
    auto* graphics = new QVBoxLayout;
    graphics->addWidget(m_pMenu);
    graphics->addWidget(m_pToolbar);
    auto* printing = new QVBoxLayout;
    printing->addWidget(m_pInteractive);
    printing->addWidget(m_pBroadcast);
    auto* font = new QFormLayout;
    font->addRow(QStringLiteral("Font"), m_pFontName);
    font->addRow(QStringLiteral("Font Size"), m_pFontSize);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group("Market", market));
    layout->addWidget(group("User ID", user));
    layout->addWidget(group("Graphics", graphics));
    layout->addWidget(group("Report Printing", printing));
    layout->addWidget(group("Market Watch Font", font));
    layout->addStretch();

    connect(m_pUserId, &QComboBox::activated, this, &CUserConfig::OnSelChangeUserId);
    connect(m_pMarket, &QComboBox::activated, this, &CUserConfig::OnSelChangeMarket);
    connect(m_pUserId->lineEdit(), &QLineEdit::textEdited, this, &CUserConfig::OnEditUpdateUserId);
}

// CM gives 0 and ZORA gives 1. Any other name, including an empty one, gives -1, which every
// caller treats as "no market" and skips.
int CUserConfig::MarketIndex() const
{
    if (m_strMarket == QLatin1String("CM"))
        return 0;
    if (m_strMarket == QLatin1String("ZORA"))
        return 1;
    return -1;
}

// An empty or unknown market also gets the limit of 5.
int CUserConfig::UserIdLimit() const { return m_strMarket == QLatin1String("ZORA") ? 4 : 5; }

void CUserConfig::UpdateData(bool fromControls)
{
    if (fromControls) {
        m_strUserId = m_pUserId->currentText();
        m_bMenu = m_pMenu->isChecked();
        m_bToolbar = m_pToolbar->isChecked();
        m_bInteractivePrint = m_pInteractive->isChecked();
        m_bBroadcastPrint = m_pBroadcast->isChecked();
        m_strFontName = m_pFontName->currentText();
        m_strFontSize = m_pFontSize->currentText();
        return;
    }
    m_pUserId->setEditText(m_strUserId);
    m_pMenu->setChecked(m_bMenu);
    m_pToolbar->setChecked(m_bToolbar);
    m_pInteractive->setChecked(m_bInteractivePrint);
    m_pBroadcast->setChecked(m_bBroadcastPrint);
    // A font name or size that is not in its list leaves that list's selection where it was.
    for (auto [box, text] : {std::pair{m_pFontName, m_strFontName}, std::pair{m_pFontSize, m_strFontSize}}) {
        const int at = box->findText(text);
        if (at >= 0)
            box->setCurrentIndex(at);
    }
}

void CUserConfig::FillMarkets()
{
    m_pMarket->clear();
    // When logged on, only logged-on markets are listed. m_strMarket is set only if the current
    // market is among them; otherwise it keeps its earlier value.
    if (LoggedOnCount() > 0) {
        for (int m = 0; m < 2; ++m) {
            if (!LoggedOn(m))
                continue;
            const QString name = CAppRegistry::MarketName(m);
            AddSorted(m_pMarket, name);
            if (m == gApp.m_nCurrentMarket) {
                m_pMarket->setCurrentIndex(m_pMarket->findText(name));
                m_strMarket = name;
            }
        }
        return;
    }
    // When logged off, only the ZORA key is listed. Because it is the only entry, index 0 selects
    // it, and that happens only when the active profile's market is ZORA.
    const QString active = CAppRegistry::MarketName(gApp.m_ConnectionProfile);
    for (const QString& key : kz::Settings::subKeys(CAppRegistry::UserSettingsKey())) {
        // Users are kept per market; the lending market is the one this page offers logged off.
        if (key != QLatin1String("ZORA"))
            continue;
        AddSorted(m_pMarket, key);
        if (key == active) {
            m_strMarket = key;
            m_pMarket->setCurrentIndex(0);
        }
    }
}

void CUserConfig::FillFonts()
{
    m_pFontName->clear();
    m_pFontSize->clear();
    for (const char* f : {"Times New Roman", "Verdana", "Arial", "Arial Black"})
        AddSorted(m_pFontName, QString::fromLatin1(f));
    for (const char* s : {"12", "13", "14", "15"})
        AddSorted(m_pFontSize, QString::fromLatin1(s));
}

void CUserConfig::FillUserIds()
{
    // The list is not cleared here, so a caller that refills it must clear it first, as
    // OnSelChangeMarket does.
    if (m_strMarket.isEmpty())
        return;
    for (const QString& id : kz::Settings::subKeys(kz::Settings::joinKey(CAppRegistry::UserSettingsKey(), m_strMarket)))
        AddSorted(m_pUserId, id);
}

void CUserConfig::OnInitDialog()
{
    FillMarkets();
    FillFonts();
    // One limit for the box and the typing check, from the market the page opens on.
    SetUserIdLimit(m_pUserId, UserIdLimit());
    const int market = MarketIndex();
    // No market has been logged on since the logon window came up.
    const bool loggedOff = LoggedOnCount() == 0 && gApp.GetTaskInfo(WindowType::Logon, 0).pWnd != nullptr;
    if (loggedOff && !gApp.m_bConfigInvalid) {
        if (market >= 0) {
            CConfig& config = CConfig::Profile(market);
            // User "0" is loaded as the starting record for the market.
            config.LoadUserSettings(QStringLiteral("0"), static_cast<u16>(market));
            UserRecordToControls(config);
            FillUserIds();
        }
    } else if (LoggedOnCount() > 0 && market >= 0 && LoggedOn(market)) {
        m_pUserId->clear();
        const QString own = QString::number(gApp.m_MarketSession[market].m_lUserId);
        const QString key = kz::Settings::joinKey(CAppRegistry::UserSettingsKey(), m_strMarket);
        for (const QString& id : kz::Settings::subKeys(key)) {
            AddSorted(m_pUserId, id);
            m_strUserId = id;
            if (id == own && id != QLatin1String("0")) {
                m_pUserId->setCurrentIndex(m_pUserId->findText(id));
                CConfig& config = CConfig::Profile(market);
                config.LoadUserSettings(id, static_cast<u16>(market));
                if (market == gApp.m_nCurrentMarket)
                    UserRecordToControls(config);
                break;
            }
        }
    }
}

void CUserConfig::OnSetActive()
{
    // Records this page as sheet page 1, so the next sheet opens on it.
    gApp.m_nSysConfigPage = 1;
    // Leaving the appearance page drops its unapplied state.
    QuerySiblings(0, 0);
}

void CUserConfig::OnSelChangeUserId() { ShowUserSettings(m_pUserId->currentText()); }

void CUserConfig::OnSelChangeMarket()
{
    m_strMarket = m_pMarket->currentText();
    m_pUserId->clear();
    FillUserIds();
    const int market = MarketIndex();
    // The record shown is the session's user for that market, not an entry chosen in the list.
    if (market >= 0)
        ShowUserSettings(QString::number(gApp.m_MarketSession[market].m_lUserId));
    // The new limit affects only later typing; text already in the box is not shortened.
    SetUserIdLimit(m_pUserId, UserIdLimit());
}

void CUserConfig::ShowUserSettings(const QString& userId)
{
    const int market = MarketIndex();
    const int n = LoggedOnCount();
    // With at most one market logged on, the record is loaded straight into the selected market's
    // profile.
    if (n <= 1) {
        if (market < 0)
            return;
        CConfig& config = CConfig::Profile(market);
        config.LoadUserSettings(userId, static_cast<u16>(market));
        UserRecordToControls(config);
        return;
    }
    // With both markets logged on, the record goes into the first market whose session user ID
    // equals the number, or into the selected market for "0". The controls are then filled from
    // the selected market's profile. If no market matches, nothing is loaded.
    bool ok = false;
    const long long asNumber = userId.toLongLong(&ok);
    for (int i = 0; i < 2; ++i) {
        if (ok && static_cast<long long>(gApp.m_MarketSession[i].m_lUserId) == asNumber && userId != QLatin1String("0")) {
            CConfig::Profile(i).LoadUserSettings(userId, static_cast<u16>(i));
        } else if (userId == QLatin1String("0") && i == market) {
            CConfig::Profile(i).LoadUserSettings(userId, static_cast<u16>(i));
        } else {
            continue;
        }
        if (market >= 0)
            UserRecordToControls(CConfig::Profile(market));
        return;
    }
}

void CUserConfig::OnEditUpdateUserId()
{
    // Stops the correction's own text change from being checked again.
    if (m_bInEditUpdate)
        return;
    QLineEdit* edit = m_pUserId->lineEdit();
    const int p = edit->cursorPosition();
    QString text = edit->text();
    // Only the character just before the cursor, the one just typed, is checked. A paste of
    // several characters loses at most one of them.
    const bool badChar = p > 0 && p <= text.size() && !text.at(p - 1).isLetterOrNumber();
    // For example, with the ZORA limit of 4, typing a fifth character puts the cursor at 5. That
    // character is removed, the cursor goes back to 4, and a beep sounds.
    const bool tooLong = p > UserIdLimit();
    if (!badChar && !tooLong)
        return;
    m_bInEditUpdate = true;
    text.remove(p - 1, 1);
    edit->setText(text);
    edit->setCursorPosition(p - 1);
    kz::Beep();
    m_bInEditUpdate = false;
}

// Apply is offered only while no market is logged on.
bool CUserConfig::CanApply() const { return LoggedOnCount() == 0; }

bool CUserConfig::OnApply()
{
    // A pending sign-on answers false, which stops the sheet's OK or Apply loop at this page.
    if (gApp.m_bLogonRequested)
        return false;
    // While a market is logged on the page is for viewing: it saves nothing, and the sheet
    // offers no Apply for it (whichever market is logged on).
    if (LoggedOnCount() > 0)
        return true;
    UpdateData(true);
    OnOK();
    return true;
}

void CUserConfig::OnOK()
{
    if (LoggedOnCount() > 0)
        return;
    // With an empty user ID nothing is saved, and RunConfiguration is called over this page's
    // window.
    if (m_strUserId.isEmpty()) {
        kz::MessageBox(QString::fromLatin1(configui::kInvalidData), QStringLiteral("KOVAZORA"), MB_OK);
        CKOVAPLUSApp::RunConfiguration(window());
        return;
    }
    const int market = MarketIndex();
    if (market < 0)
        return;
    CConfig& config = CConfig::Profile(market);
    UserControlsToRecord(config);
    // If the store fails, an error box is shown, the application keeps running, and
    // m_bConfigInvalid is left unchanged.
    if (!config.StoreUserSettings(m_strUserId, static_cast<u16>(market))) {
        kz::MessageBox(QStringLiteral("Settings could not be saved"), QStringLiteral("KOVAZORA"), MB_OK | MB_ICONERROR);
        return;
    }
    // The invalid-configuration flag is cleared only after a successful store.
    gApp.m_bConfigInvalid = 0;
    kz::MessageBox(QString::fromLatin1(configui::kSettingsSaved), QStringLiteral("KOVAZORA"), MB_OK);
    CSysConfiguration::Quit();
}

void CUserConfig::UserControlsToRecord(CConfig& config)
{
    // Reads the controls itself, so callers need not call UpdateData first.
    UpdateData(true);
    config.m_strUser = m_strUserId;
    USER_SETTINGS& s = config.UserSettings();
    s.Menu = m_bMenu;
    s.Toolbar = m_bToolbar;
    s.IntRptPrint = m_bInteractivePrint;
    s.BstRptPrint = m_bBroadcastPrint;
    // The font goes to the session rather than the user record. A size that is not a number
    // becomes 0.
    gApp.m_strFontName = m_strFontName;
    gApp.m_nFontSize = m_strFontSize.toInt();
}

void CUserConfig::UserRecordToControls(CConfig& config)
{
    m_strUserId = config.m_strUser;
    const USER_SETTINGS& s = config.UserSettings();
    m_bMenu = s.Menu;
    m_bToolbar = s.Toolbar;
    m_bInteractivePrint = s.IntRptPrint;
    m_bBroadcastPrint = s.BstRptPrint;
    // The controls take the font from the session, whatever the record holds.
    m_strFontName = gApp.m_strFontName;
    m_strFontSize = QString::number(gApp.m_nFontSize);
    UpdateData(false);
}
