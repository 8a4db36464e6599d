/*
 * Edits one connection profile: its name, market, keyboard, drives, local addresses, and the
 * protocol, address and port of the CM, ZORA and Interactive feeds. Each control has a QString
 * member, and UpdateData copies between the controls and the members in either direction.
 * RecordToControls and ControlsToRecord convert between those members and a CConfig helper's
 * CONNECTION_SETTINGS record. Choosing or leaving the name box loads a stored profile, while a new
 * name resets the fields to defaults. OnApply checks the broadcast settings, and OnOK stores the
 * profile while no market is logged on and then quits.
 */
#include "config/CGeneralConfig.h"

#include "config/ConfigControls.h"

#include "config/CSysConfiguration.h"
#include "platform/KzNetAddress.h"
#include "platform/KzMessageBox.h"
#include "session/CAppSession.h"
#include "settings/CAppRegistry.h"
#include "settings/KzPaths.h"
#include "settings/KzSettingNames.h"
#include "settings/KzSettings.h"
#include "shell/CConfig.h"
#include "shell/CKOVAPLUSApp.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>

using namespace configui;

namespace {



// The object name is the control id, and the length cap fits the field; for example, 15 characters
// hold the longest dotted address, 255.255.255.255.
QLineEdit* MakeEdit(QWidget* parent, const char* id, int limit)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(id));
    edit->setMaxLength(limit);
    return edit;
}

QLabel* MakeLabel(QWidget* parent, const char* id, const char* text)
{
    // The label's object name is its control id, so ShowProtocol's captions go to a known widget.
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setObjectName(QString::fromLatin1(id));
    return label;
}


// A drop-down list shows a member by selecting the entry equal to it; an editable box takes the text.
void ShowText(QComboBox* box, const QString& text)
{
    if (box->isEditable()) {
        box->setEditText(text);
        return;
    }
    // MatchFixedString compares without case. A text that matches no entry leaves the current
    // selection as it was.
    const int at = box->findText(text, Qt::MatchFixedString);
    if (at >= 0)
        box->setCurrentIndex(at);
}

// "c" or "C:" both give "[-c-]", because only the first character is kept and it is lowered.
QString DriveEntry(const QString& letter) { return QStringLiteral("[-%1-]").arg(letter.left(1).toLower()); }

// The drive letter of an entry "[-c-]": its third character.
QString DriveLetterOf(const QString& entry) { return entry.size() >= 3 ? entry.mid(2, 1) : QString(); }

QString Field(const char* field, std::size_t width) { return RecordField(field, width); }

// How many profiles the general pages have stored for each market in this run.
int& StoreCount(int market)
{
    // The counts live for the whole run and are shared by every CGeneralConfig. Any market other
    // than 1 counts at index 0. The destructor compares them with the counts taken at
    // construction.
    static int counts[2] = {0, 0};
    return counts[market == 1 ? 1 : 0];
}

} // namespace

CGeneralConfig::CGeneralConfig(QWidget* parent) : CConfigPage(QStringLiteral("General Configuration"), parent)
{
    setObjectName(QStringLiteral("GeneralConfiguration"));
    // The name box is editable; its line edit is watched for focus loss further down.
    m_pConfigName = MakeList(this, "1025", true);
    m_pMarket = MakeList(this, "1002", false);
    m_pKeyboard = MakeList(this, "1003", false);
    m_pLogDrive = MakeList(this, "1004", false);
    m_pReportDrive = MakeList(this, "1005", false);
    m_pLocalAddress = MakeEdit(this, "1006", 15);
    m_pLocalIPAddress = MakeEdit(this, "1010", 15);
    m_pLocalIPAddress->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^((25[0-5]|2[0-4]\\d|1?\\d?\\d)(\\.(?!$)|$)){0,4}$")), m_pLocalIPAddress));
    m_pEiconServer = MakeList(this, "1128", true);
    m_pEiconServer->lineEdit()->setMaxLength(16);
    m_pEiconServer->hide();
    m_pCMProtocol = MakeList(this, "1007", false);
    m_pCMAddress = MakeEdit(this, "1008", 15);
    m_pCMPort = MakeEdit(this, "1009", 20);
    m_pZORAProtocol = MakeList(this, "1011", false);
    m_pZORAAddress = MakeEdit(this, "1012", 15);
    m_pZORAPort = MakeEdit(this, "1013", 20);
    m_pInteractiveProtocol = MakeList(this, "1014", false);
    m_pInteractiveAddress = MakeEdit(this, "1015", 15);
    m_pInteractivePort = MakeEdit(this, "1016", 20);
    // The broadcast fields take only what a group in dotted form and a port number are made of.
    for (QLineEdit* group : {m_pCMAddress, m_pZORAAddress})
        group->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("^((25[0-5]|2[0-4]\\d|1?\\d?\\d)(\\.(?!$)|$)){0,4}$")), group));
    for (QLineEdit* port : {m_pCMPort, m_pZORAPort})
        port->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^\\d{0,5}$")), port));
    m_pCMAddressLabel = MakeLabel(this, "1021", "Address");
    m_pCMPortLabel = MakeLabel(this, "1022", "Call Data");
    m_pZORAAddressLabel = MakeLabel(this, "1017", "Address");
    m_pZORAPortLabel = MakeLabel(this, "1018", "Call Data");
    m_pInteractiveAddressLabel = MakeLabel(this, "1019", "Address");
    m_pInteractivePortLabel = MakeLabel(this, "1020", "Call Data");

    auto* top = new QFormLayout;
    top->addRow(QStringLiteral("Configuration Name"), m_pConfigName);
    top->addRow(QStringLiteral("Market"), m_pMarket);
    top->addRow(QStringLiteral("Keyboard Type"), m_pKeyboard);
    top->addRow(QStringLiteral("Log Drive"), m_pLogDrive);
    top->addRow(QStringLiteral("Report Drive"), m_pReportDrive);
    top->addRow(QStringLiteral("Local Address"), m_pLocalAddress);
    top->addRow(QStringLiteral("IP Address"), m_pLocalIPAddress);
    auto group = [this](const char* title, QComboBox* protocol, QLabel* l1, QLineEdit* e1, QLabel* l2, QLineEdit* e2) {
        auto* box = new QGroupBox(QString::fromLatin1(title), this);
        auto* grid = new QGridLayout(box);
        grid->addWidget(new QLabel(QStringLiteral("Protocol"), box), 0, 0);
        grid->addWidget(protocol, 0, 1);
        grid->addWidget(l1, 1, 0);
        grid->addWidget(e1, 1, 1);
        grid->addWidget(l2, 2, 0);
        grid->addWidget(e2, 2, 1);
        return box;
    };
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(group("CM Broadcast", m_pCMProtocol, m_pCMAddressLabel, m_pCMAddress, m_pCMPortLabel, m_pCMPort));
    layout->addWidget(group("ZORA Broadcast", m_pZORAProtocol, m_pZORAAddressLabel, m_pZORAAddress, m_pZORAPortLabel, m_pZORAPort));
    layout->addWidget(group("Interactive", m_pInteractiveProtocol, m_pInteractiveAddressLabel, m_pInteractiveAddress,
                            m_pInteractivePortLabel, m_pInteractivePort));
    layout->addStretch();

    // Each market's helper record, alternative record, name and store count are kept as the page
    // opens. The destructor puts them back unless that market was stored since, so profiles that
    // were only loaded for viewing do not outlast the page.
    for (int m = 0; m < 2; ++m) {
        CConfig& config = CConfig::Profile(m);
        m_Kept[m] = Kept{config.Record(), config.AltRecord(), config.m_strName, StoreCount(m)};
    }

    connect(m_pConfigName, &QComboBox::activated, this, &CGeneralConfig::OnSelChangeConfigName);
    m_pConfigName->lineEdit()->installEventFilter(this);
    connect(m_pCMProtocol, &QComboBox::activated, this, &CGeneralConfig::OnSelChangeCMProtocol);
    connect(m_pZORAProtocol, &QComboBox::activated, this, &CGeneralConfig::OnSelChangeZORAProtocol);
    connect(m_pInteractiveProtocol, &QComboBox::activated, this, &CGeneralConfig::OnSelChangeInteractiveProtocol);
}

CGeneralConfig::~CGeneralConfig()
{
    gApp.m_bConfigInvalid = 0;
    for (int m = 0; m < 2; ++m) {
        // A store of this market since construction raises the count above the kept one, for
        // example kept 0 and now 1, and the saved record then stays.
        if (StoreCount(m) != m_Kept[m].stores)
            continue;
        CConfig& config = CConfig::Profile(m);
        config.Record() = m_Kept[m].record;
        config.AltRecord() = m_Kept[m].alt;
        config.m_strName = m_Kept[m].name;
    }
}

CConfig& CGeneralConfig::ActiveConfig()
{
    // Before any profile exists the lending market's helper stands for the one being made.
    const int active = gApp.m_ConnectionProfile;
    // Any connection profile other than 0 uses helper 1.
    return CConfig::Profile(active == 0 ? 0 : 1);
}

QStringList CGeneralConfig::DriveList()
{
    // "a" stands for no drive; "c" is the user's home; every letter the workstation maps is a drive.
    QStringList letters{QStringLiteral("a"), QStringLiteral("c")};
    for (const QString& mapped : kz::Settings::valueNames(QString::fromLatin1(kz::Paths::kDriveMapKey))) {
        const QString letter = mapped.left(1).toLower();
        // Only the first character of a mapped name counts: names not starting with a letter, and
        // letters already listed, are skipped.
        if (!letter.isEmpty() && letter[0].isLetter() && !letters.contains(letter))
            letters << letter;
    }
    // Example: mapped "Z:" and "h:" give [-a-], [-c-], [-h-], [-z-].
    letters.sort();
    QStringList entries;
    for (const QString& l : letters)
        entries << DriveEntry(l);
    return entries;
}

void CGeneralConfig::UpdateData(bool fromControls)
{
    struct Pair {
        QString* member;
        QComboBox* box;
        QLineEdit* edit;
    };
    // Each member pairs with exactly one control, either a combo box or a line edit; the other
    // pointer is null.
    const Pair pairs[] = {
        {&m_strConfigName, m_pConfigName, nullptr}, {&m_strMarket, m_pMarket, nullptr},
        {&m_strKeyboard, m_pKeyboard, nullptr}, {&m_strLogDrive, m_pLogDrive, nullptr},
        {&m_strLocalAddress, nullptr, m_pLocalAddress}, {&m_strLocalIPAddress, nullptr, m_pLocalIPAddress},
        {&m_strCMProtocol, m_pCMProtocol, nullptr}, {&m_strCMAddress, nullptr, m_pCMAddress},
        {&m_strCMPort, nullptr, m_pCMPort}, {&m_strZORAProtocol, m_pZORAProtocol, nullptr},
        {&m_strZORAAddress, nullptr, m_pZORAAddress}, {&m_strZORAPort, nullptr, m_pZORAPort},
        {&m_strInteractiveProtocol, m_pInteractiveProtocol, nullptr},
        {&m_strInteractiveAddress, nullptr, m_pInteractiveAddress},
        {&m_strInteractivePort, nullptr, m_pInteractivePort}, {&m_strReportDrive, m_pReportDrive, nullptr},
    };
    for (const Pair& p : pairs) {
        // Reading takes the control's visible text. Writing selects a matching list entry, sets an
        // editable box's text, or sets the edit's text.
        if (fromControls)
            *p.member = p.box ? p.box->currentText() : p.edit->text();
        else if (p.box)
            ShowText(p.box, *p.member);
        else
            p.edit->setText(*p.member);
    }
    // Every transfer arms the name check again; ShowProtocol and OnKillFocusConfigName read it.
    m_bNameCheckArmed = 1;
}

void CGeneralConfig::SelectDefaults()
{
    // Adds the text when it is missing and then selects it, so the default replaces whatever was
    // selected before.
    auto only = [](QComboBox* box, const QString& text) {
        if (box->findText(text) < 0)
            AddSorted(box, text);
        box->setCurrentIndex(box->findText(text));
    };
    // Both markets are offered: each market's profile is made here (the lending market first).
    if (m_pMarket->findText(QStringLiteral("CM")) < 0)
        AddSorted(m_pMarket, QStringLiteral("CM"));
    only(m_pMarket, QStringLiteral("ZORA"));
    only(m_pKeyboard, QStringLiteral("IBM PS/2"));
    for (QComboBox* drives : {m_pReportDrive, m_pLogDrive}) {
        if (drives->count() == 0)
            drives->addItems(DriveList());
        // With several drive entries the second one is selected, usually [-c-]; a list with one
        // entry selects that entry.
        drives->setCurrentIndex(drives->count() > 1 ? 1 : 0);
    }
    only(m_pCMProtocol, QStringLiteral("UDP"));
    only(m_pZORAProtocol, QStringLiteral("UDP"));
    only(m_pInteractiveProtocol, QStringLiteral("TCP"));
}

void CGeneralConfig::OnInitDialog()
{
    UpdateData(false);
    SelectDefaults();

    m_pEiconServer->clear();
    const QString servers = QString::fromLatin1(kz::reg::kEiconServersKey);
    // The key is created first, so listing its subkeys always reads an existing key.
    kz::Settings::createKey(servers);
    for (const QString& server : kz::Settings::subKeys(servers)) {
        const QString name =
            kz::Settings::readValue(kz::Settings::joinKey(servers, server), QString::fromLatin1(kz::reg::kEiconServerNameValue));
        if (!name.isEmpty())
            m_pEiconServer->addItem(name.toUpper());
    }
    // The server box is filled with the stored server names in upper case but stays disabled.
    m_pEiconServer->setEnabled(false);

    // While the previous attempt is marked invalid, no profile is loaded, and the controls keep
    // what UpdateData showed.
    if (!gApp.m_bConfigInvalid) {
        m_strInitialConfigName = gApp.m_strDefaultProfile;
        CConfig& config = ActiveConfig();
        config.LoadConnectionSettings(m_strInitialConfigName);
        RecordToControls(config);
    }

    {
        // Adding names sends no signals while this blocker lives. The typed text is put back
        // afterwards, because the first item added to an empty box becomes current.
        const QSignalBlocker block(m_pConfigName);
        const QString typed = m_pConfigName->currentText();
        // The search is case-sensitive, so stored names differing only in case are all listed.
        for (const QString& name : kz::Settings::subKeys(CAppRegistry::AppSettingsKey()))
            if (m_pConfigName->findText(name, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0)
                AddSorted(m_pConfigName, name);
        m_pConfigName->setEditText(typed);
    }
    // Each feed's labels and fields are set to match its selected protocol.
    OnSelChangeCMProtocol();
    OnSelChangeZORAProtocol();
    OnSelChangeInteractiveProtocol();
}

void CGeneralConfig::OnSetActive()
{
    // Marks the general page, index 0, as the sheet's current page.
    gApp.m_nSysConfigPage = 0;
    // Leaving the appearance page drops its unapplied state.
    QuerySiblings(0, 0);
}

void CGeneralConfig::ShowProtocol(QComboBox* protocol, const char* acting, QLabel* addressLabel, const char* addressCaption,
                                  QLabel* portLabel, const char* portCaption, QLineEdit* address,
                                  const QString& addressValue, QLineEdit* port, const QString& portValue)
{
    // When a feed uses another protocol, its labels and fields are left untouched.
    if (protocol->currentText() != QLatin1String(acting))
        return;
    addressLabel->setText(QString::fromLatin1(addressCaption));
    portLabel->setText(QString::fromLatin1(portCaption));
    // After an invalid-data restart, with the check armed, the fields keep the user's values
    // instead of the record's.
    if (gApp.m_bConfigInvalid && m_bNameCheckArmed)
        return;
    address->setText(addressValue);
    port->setText(portValue);
}

void CGeneralConfig::OnSelChangeCMProtocol()
{
    const CONNECTION_SETTINGS& r = ActiveConfig().Record();
    ShowProtocol(m_pCMProtocol, "UDP", m_pCMAddressLabel, "Multicast", m_pCMPortLabel, "Port ID", m_pCMAddress,
                 RecordField(r.PrimaryMarketAddressUDP), m_pCMPort, RecordField(r.PrimaryMarketCallDataUDP));
}

void CGeneralConfig::OnSelChangeZORAProtocol()
{
    const CONNECTION_SETTINGS& r = ActiveConfig().Record();
    ShowProtocol(m_pZORAProtocol, "UDP", m_pZORAAddressLabel, "Multicast", m_pZORAPortLabel, "Port ID", m_pZORAAddress,
                 RecordField(r.SecondaryMarketAddressUDP), m_pZORAPort, RecordField(r.SecondaryMarketCallDataUDP));
}

void CGeneralConfig::OnSelChangeInteractiveProtocol()
{
    const CONNECTION_SETTINGS& r = ActiveConfig().Record();
    ShowProtocol(m_pInteractiveProtocol, "TCP", m_pInteractiveAddressLabel, "IP Address", m_pInteractivePortLabel,
                 "Port ID", m_pInteractiveAddress, RecordField(r.InteractiveIPAddress), m_pInteractivePort,
                 RecordField(r.InteractiveTCPPort));
}

void CGeneralConfig::OnSelChangeConfigName()
{
    const QString name = m_pConfigName->currentText();
    CConfig& config = ActiveConfig();
    // The chosen stored profile is loaded into the active helper and shown. The CM and ZORA fields
    // are then set to match their protocols.
    config.LoadConnectionSettings(name);
    RecordToControls(config);
    OnSelChangeCMProtocol();
    OnSelChangeZORAProtocol();
}

bool CGeneralConfig::eventFilter(QObject* watched, QEvent* event)
{
    // The page acts when the name box's edit loses focus, and the event still goes on to the base
    // filter.
    if (watched == m_pConfigName->lineEdit() && event->type() == QEvent::FocusOut)
        OnKillFocusConfigName();
    return CConfigPage::eventFilter(watched, event);
}

void CGeneralConfig::OnKillFocusConfigName()
{
    const QString typed = m_pConfigName->currentText();
    // The match ignores case: typing "main" finds a stored "MAIN" and loads the profile under the
    // stored spelling.
    const int found = m_pConfigName->findText(typed, Qt::MatchFixedString);
    if (found >= 0 && m_bNameCheckArmed) {
        m_bNameCheckArmed = 0;
        CConfig& config = ActiveConfig();
        config.LoadConnectionSettings(m_pConfigName->itemText(found));
        RecordToControls(config);
        m_bNameCheckArmed = 0;
        // Here OnCancel only resets the default profile when the previous attempt was marked
        // invalid.
        OnCancel();
        OnSelChangeCMProtocol();
        OnSelChangeZORAProtocol();
        return;
    }
    // A name not in the list, with the check armed and a name already held, starts a new profile.
    if (m_bNameCheckArmed && !m_strConfigName.isEmpty()) {
        // A new profile under the typed name: every other field starts empty.
        m_bNameCheckArmed = 0;
        m_pConfigName->setEditText(typed);
        for (QString* member : {&m_strMarket, &m_strKeyboard, &m_strLogDrive, &m_strLocalAddress, &m_strLocalIPAddress,
                                &m_strCMProtocol, &m_strCMAddress, &m_strCMPort, &m_strZORAProtocol, &m_strZORAAddress,
                                &m_strZORAPort, &m_strInteractiveProtocol, &m_strInteractiveAddress,
                                &m_strInteractivePort, &m_strReportDrive})
            member->clear();
        m_strConfigName = typed;
        // After the members are cleared, the defaults for market, keyboard, drives and protocols
        // are selected again.
        SelectDefaults();
        OnSelChangeCMProtocol();
        OnSelChangeZORAProtocol();
        for (QLineEdit* edit : {m_pLocalAddress, m_pLocalIPAddress, m_pCMAddress, m_pCMPort, m_pZORAAddress, m_pZORAPort,
                                m_pInteractiveAddress, m_pInteractivePort})
            edit->clear();
        m_pConfigName->setEditText(typed);
        m_pEiconServer->setCurrentIndex(-1);
        m_bNameCheckArmed = 0;
    }
}

bool CGeneralConfig::OnApply()
{
    // While a logon is requested, Apply is refused and the sheet stays open.
    if (gApp.m_bLogonRequested)
        return false;
    UpdateData(true);
    // A profile that is saved must be able to receive prices; the sheet stays open to mend it.
    if (!AnyMarketLoggedOn() && !m_strConfigName.isEmpty() && !BroadcastSettingsUsable())
        return false;
    OnOK();
    return true;
}

bool CGeneralConfig::BroadcastSettingsUsable()
{
    struct Broadcast {
        const char* market;
        const QString& protocol;
        const QString& group;
        const QString& port;
        QLineEdit* groupEdit;
        QLineEdit* portEdit;
    };
    const Broadcast broadcasts[] = {{"CM", m_strCMProtocol, m_strCMAddress, m_strCMPort, m_pCMAddress, m_pCMPort},
                                    {"ZORA", m_strZORAProtocol, m_strZORAAddress, m_strZORAPort, m_pZORAAddress, m_pZORAPort}};
    QStringList lines;
    QLineEdit* first = nullptr;
    // Every failure adds one message line; focus goes to the field of the first failure.
    const auto refuse = [&](const QString& line, QLineEdit* edit) {
        lines << line;
        if (!first)
            first = edit;
    };
    bool anyUdp = false;
    for (const Broadcast& b : broadcasts) {
        // Feeds using a protocol other than UDP are not checked.
        if (b.protocol != QLatin1String("UDP"))
            continue;
        anyUdp = true;
        const QString market = QString::fromLatin1(b.market);
        if (!kz::IsMulticastGroup(b.group.toStdString()))
            refuse(QStringLiteral("%1 Broadcast Multicast \"%2\": not a multicast group (224.0.0.0-239.255.255.255)")
                       .arg(market, b.group.trimmed()),
                   b.groupEdit);
        if (!kz::IsPortNumber(b.port.toStdString()))
            refuse(QStringLiteral("%1 Broadcast Port ID \"%2\": not a port (1-65535)").arg(market, b.port.trimmed()), b.portEdit);
    }
    // The interface the memberships are taken on serves both broadcasts.
    if (anyUdp && !kz::IsLocalInterfaceAddress(m_strLocalIPAddress.toStdString()))
        refuse(QStringLiteral("IP Address \"%1\": no interface of this machine has this address").arg(m_strLocalIPAddress.trimmed()),
               m_pLocalIPAddress);
    // When all checks pass, no message is shown and saving goes on.
    if (lines.isEmpty())
        return true;
    kz::MessageBox(QStringLiteral("These broadcast settings cannot work:\n") + lines.join(QLatin1Char('\n')), QStringLiteral("KOVAZORA"),
                   MB_OK | MB_ICONEXCLAMATION);
    // The checks run in this order: CM group, CM port, ZORA group, ZORA port, then the IP address.
    // The first of these that fails takes the focus, and its text is selected for retyping.
    first->setFocus(Qt::OtherFocusReason);
    first->selectAll();
    m_bNameCheckArmed = 1;
    return false;
}

// Apply is offered only while no market is logged on, which is also when OnOK can store.
bool CGeneralConfig::CanApply() const { return !AnyMarketLoggedOn(); }

void CGeneralConfig::OnOK()
{
    gApp.m_bConfigInvalid = 0;
    // Connection settings are read at start only: a profile is saved while no market is logged
    // on, and the saving ends the program (also when the logon form opened the sheet).
    if (!AnyMarketLoggedOn()) {
        if (!m_strConfigName.isEmpty()) {
            // The profile goes to the helper of the market it is made for.
            const int market = CAppRegistry::MarketIndex(m_strMarket) == 0 ? 0 : 1;
            CConfig& config = CConfig::Profile(market);
            ControlsToRecord(config);
            if (!config.StoreConnectionSettings(QString())) {
                kz::MessageBox(QStringLiteral("Settings could not be saved"), QStringLiteral("KOVAZORA"), MB_OK | MB_ICONERROR);
                m_bNameCheckArmed = 1;
                return;
            }
            // Counting the store stops the destructor from restoring this market's earlier record.
            ++StoreCount(market);
            kz::MessageBox(QString::fromLatin1(configui::kSettingsSaved), QStringLiteral("KOVAZORA"), MB_OK);
            CSysConfiguration::Quit();
        } else {
            // With no name, the sheet is closed as accepted and marked invalid, and the
            // configuration runs again with the sheet's former parent.
            kz::MessageBox(QString::fromLatin1(configui::kInvalidData), QStringLiteral("KOVAZORA"), MB_OK);
            QWidget* sheet = window();
            QWidget* parent = sheet ? sheet->parentWidget() : nullptr;
            if (auto* dialog = qobject_cast<QDialog*>(sheet))
                dialog->done(QDialog::Accepted);
            gApp.m_bConfigInvalid = 1;
            if (sheet)
                sheet->hide();
            CKOVAPLUSApp::RunConfiguration(parent);
        }
    }
    m_bNameCheckArmed = 1;
}

void CGeneralConfig::OnCancel()
{
    if (gApp.m_bConfigInvalid) {
        gApp.m_strDefaultProfile = m_strInitialConfigName;
        gApp.m_bConfigInvalid = 0;
    }
}

void CGeneralConfig::ControlsToRecord(CConfig& config)
{
    UpdateData(true);
    CONNECTION_SETTINGS& r = config.Record();
    config.m_strName = m_strConfigName;
    SetRecordField(r.Market, m_strMarket);
    SetRecordField(r.KeyBoard, m_strKeyboard);
    // The drive entry goes back to its letter, for example "[-c-]" gives "c".
    SetRecordField(r.LogDrive, DriveLetterOf(m_strLogDrive));
    SetRecordField(r.ReportDrive, DriveLetterOf(m_strReportDrive));
    SetRecordField(r.LocalAddress, m_strLocalAddress);
    // The address control's text is "0.0.0.0" when it is blank.
    SetRecordField(r.LocalIPAddress, m_strLocalIPAddress.isEmpty() ? QStringLiteral("0.0.0.0") : m_strLocalIPAddress);
    // At most the first 15 characters of the server name are stored.
    SetRecordField(r.EiconServerName, m_pEiconServer->currentText().left(15));
    SetRecordField(r.InteractiveProtocol, m_strInteractiveProtocol);
    // Address and port are written only for the protocol that uses them; otherwise the record
    // keeps the values it had.
    if (m_strInteractiveProtocol == QLatin1String("TCP")) {
        SetRecordField(r.InteractiveIPAddress, m_strInteractiveAddress);
        SetRecordField(r.InteractiveTCPPort, m_strInteractivePort);
    }
    SetRecordField(r.PrimaryMarketProtocol, m_strCMProtocol);
    if (m_strCMProtocol == QLatin1String("UDP")) {
        SetRecordField(r.PrimaryMarketAddressUDP, m_strCMAddress);
        SetRecordField(r.PrimaryMarketCallDataUDP, m_strCMPort);
    }
    SetRecordField(r.SecondaryMarketProtocol, m_strZORAProtocol);
    if (m_strZORAProtocol == QLatin1String("UDP")) {
        SetRecordField(r.SecondaryMarketAddressUDP, m_strZORAAddress);
        SetRecordField(r.SecondaryMarketCallDataUDP, m_strZORAPort);
    }
}

void CGeneralConfig::RecordToControls(CConfig& config)
{
    const CONNECTION_SETTINGS& r = config.Record();
    m_strConfigName = config.m_strName;
    m_strMarket = RecordField(r.Market);
    m_strKeyboard = RecordField(r.KeyBoard);
    // The record holds the bare letter; the lists show it as their entry of that drive.
    m_strLogDrive = RecordField(r.LogDrive).isEmpty() ? QString() : DriveEntry(RecordField(r.LogDrive));
    m_strReportDrive = RecordField(r.ReportDrive).isEmpty() ? QString() : DriveEntry(RecordField(r.ReportDrive));
    m_strLocalAddress = RecordField(r.LocalAddress);
    const QString ip = RecordField(r.LocalIPAddress);
    m_strLocalIPAddress = ip == QLatin1String("0.0.0.0") ? QString() : ip;
    const QString server = RecordField(r.EiconServerName);
    // A stored server name that is not in the list is added so that it can be selected.
    if (!server.isEmpty() && m_pEiconServer->findText(server, Qt::MatchFixedString) < 0)
        m_pEiconServer->addItem(server);
    m_pEiconServer->setCurrentIndex(server.isEmpty() ? -1 : m_pEiconServer->findText(server, Qt::MatchFixedString));
    m_strInteractiveProtocol = RecordField(r.InteractiveProtocol);
    // With any other protocol the members keep their values and are not replaced from the record.
    if (m_strInteractiveProtocol == QLatin1String("TCP")) {
        m_strInteractiveAddress = RecordField(r.InteractiveIPAddress);
        m_strInteractivePort = RecordField(r.InteractiveTCPPort);
    }
    m_strCMProtocol = RecordField(r.PrimaryMarketProtocol);
    if (m_strCMProtocol == QLatin1String("UDP")) {
        m_strCMAddress = RecordField(r.PrimaryMarketAddressUDP);
        m_strCMPort = RecordField(r.PrimaryMarketCallDataUDP);
    }
    m_strZORAProtocol = RecordField(r.SecondaryMarketProtocol);
    if (m_strZORAProtocol == QLatin1String("UDP")) {
        m_strZORAAddress = RecordField(r.SecondaryMarketAddressUDP);
        m_strZORAPort = RecordField(r.SecondaryMarketCallDataUDP);
    }
    // The members are then pushed to the controls, which also arms the name check.
    UpdateData(false);
}
