/*
 * Keeps two process-wide switches, g_bOnlinePrint and g_bOnlinePrintTabular, and lets the user
 * change them in a small modeless dialog. LoadOnlinePrintSetting reads the stored "Online Print"
 * value for a market's user and sets the switches through ParseOnlinePrintSetting. The dialog
 * shows the switches as they stand. OnOK writes the buttons back into the switches and stores them
 * under the current market's user. A single instance lives in g_pOnlinePrintDlg, and OnCancel
 * clears it and deletes the dialog.
 */
#include "printing/COTOnlinePrint.h"

#include "session/CAppSession.h"
#include "settings/CAppRegistry.h"
#include "settings/KzSettingNames.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// Null once the dialog is destroyed, because QPointer tracks deletion, so ShowOnlinePrintDialog
// makes a new one.
QPointer<COTOnlinePrint> g_pOnlinePrintDlg;
}

// Traces: "0|1" gives online 1 and tabular 1; "1|0" gives 0 and 0; "1" with no bar gives online 0
// and tabular 1; empty gives 0 and 0. Any first field other than "0" turns printing off.
void COTOnlinePrint::ParseOnlinePrintSetting(const QString& value, int& online, int& tabular)
{
    if (value.isEmpty()) {
        online = 0;
        tabular = 0;
        return;
    }
    const qsizetype bar = value.indexOf(QLatin1Char('|'));
    // Without a bar the first field is empty and the whole value is the format field.
    const QString first = bar < 0 ? QString() : value.left(bar);
    const QString second = bar < 0 ? value : value.mid(bar + 1);
    online = first == QLatin1String("0") ? 1 : 0;
    tabular = second == QLatin1String("0") ? 0 : 1;
}

// For example, -1 with m_nCurrentMarket 0 gives 0. -1 with any other current market gives 1.
int COTOnlinePrint::SettingMarket(int market)
{
    // The user of the market last logged on keeps the value.
    if (market == 0 || market == 1)
        return market;
    return gApp.m_nCurrentMarket == 0 ? 0 : 1;
}

void COTOnlinePrint::LoadOnlinePrintSetting(int market)
{
    market = SettingMarket(market);
    QString value;
    CAppRegistry registry;
    // A failed read counts as an empty value, so the switches fall to off and one line.
    if (!registry.ReadSettingValue(QString::fromLatin1(kz::reg::kOnlinePrint), value, static_cast<short>(market)))
        value.clear();
    int online = 0;
    int tabular = 0;
    ParseOnlinePrintSetting(value, online, tabular);
    g_bOnlinePrint = online;
    g_bOnlinePrintTabular = tabular;
}

// The format buttons are enabled only while online printing is on; OnEnabled and OnDisabled keep
// that rule as the user clicks.
COTOnlinePrint::COTOnlinePrint(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Online Print"));
    auto* layout = new QVBoxLayout(this);
    auto* print = new QGroupBox(QStringLiteral("Print Online Slips"), this);
    auto* printLayout = new QHBoxLayout(print);
    m_pEnabled = new QRadioButton(QStringLiteral("&Enabled"), print);
    m_pDisabled = new QRadioButton(QStringLiteral("&Disabled"), print);
    printLayout->addWidget(m_pEnabled);
    printLayout->addWidget(m_pDisabled);
    auto* format = new QGroupBox(QStringLiteral("Slip Format"), this);
    auto* formatLayout = new QHBoxLayout(format);
    m_pOneLine = new QRadioButton(QStringLiteral("&One Line"), format);
    m_pTabular = new QRadioButton(QStringLiteral("&Tabular"), format);
    formatLayout->addWidget(m_pOneLine);
    formatLayout->addWidget(m_pTabular);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* exit = new QPushButton(QStringLiteral("E&xit"), this);
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(exit);
    m_pOk = ok;
    m_pExit = exit;
    layout->addWidget(print);
    layout->addWidget(format);
    layout->addLayout(buttons);
    connect(m_pEnabled, &QRadioButton::clicked, this, &COTOnlinePrint::OnEnabled);
    connect(m_pDisabled, &QRadioButton::clicked, this, &COTOnlinePrint::OnDisabled);
    connect(ok, &QPushButton::clicked, this, &COTOnlinePrint::OnOK);
    connect(exit, &QPushButton::clicked, this, &COTOnlinePrint::OnCancel);

    // The switches as they stand now.
    (g_bOnlinePrint.load() ? m_pEnabled : m_pDisabled)->setChecked(true);
    (g_bOnlinePrintTabular.load() ? m_pTabular : m_pOneLine)->setChecked(true);
    m_pOneLine->setEnabled(g_bOnlinePrint.load() != 0);
    m_pTabular->setEnabled(g_bOnlinePrint.load() != 0);
}

COTOnlinePrint::~COTOnlinePrint() = default;

QWidget* COTOnlinePrint::GetDlgItem(int id) const
{
    switch (id) {
    case IDC_ENABLED: return m_pEnabled;
    case IDC_DISABLED: return m_pDisabled;
    case IDC_ONE_LINE: return m_pOneLine;
    case IDC_TABULAR: return m_pTabular;
    case IDOK_: return m_pOk;
    case IDCANCEL_: return m_pExit;
    default: return nullptr;
    }
}

void COTOnlinePrint::OnEnabled()
{
    // The clicked signal also fires on a click that leaves the button as it was, so the state is
    // checked before changing the format buttons.
    if (!m_pEnabled->isChecked())
        return;
    m_pOneLine->setEnabled(true);
    m_pTabular->setEnabled(true);
}

void COTOnlinePrint::OnDisabled()
{
    if (!m_pDisabled->isChecked())
        return;
    m_pOneLine->setEnabled(false);
    m_pTabular->setEnabled(false);
}

// Enabled is stored as "0" and disabled as "1", so enabled with tabular format gives "0|1". The
// value is always stored under the current market's user.
void COTOnlinePrint::SaveOnlinePrintSetting()
{
    const QString value = QLatin1String(m_pEnabled->isChecked() ? "0" : "1") +
                          QLatin1String(m_pOneLine->isChecked() ? "|0" : "|1");
    CAppRegistry registry;
    registry.WriteSettingValue(QString::fromLatin1(kz::reg::kOnlinePrint), value, static_cast<short>(SettingMarket(-1)));
}

void COTOnlinePrint::OnOK()
{
    // The switches change before the save, so the next slip uses the new setting even if the write
    // fails.
    g_bOnlinePrint = m_pEnabled->isChecked() ? 1 : 0;
    g_bOnlinePrintTabular = m_pTabular->isChecked() ? 1 : 0;
    SaveOnlinePrintSetting();
    OnCancel();
}

void COTOnlinePrint::OnCancel()
{
    // Gone for the command at once: the next one makes a new dialog.
    if (g_pOnlinePrintDlg == this)
        g_pOnlinePrintDlg = nullptr;
    close();
    deleteLater();
}

COTOnlinePrint* COTOnlinePrint::Instance()
{
    return g_pOnlinePrintDlg.data();
}

// Makes the dialog once and then brings the same one forward.
COTOnlinePrint* COTOnlinePrint::ShowOnlinePrintDialog(QWidget* parent)
{
    if (!g_pOnlinePrintDlg)
        g_pOnlinePrintDlg = new COTOnlinePrint(parent);
    g_pOnlinePrintDlg->show();
    g_pOnlinePrintDlg->raise();
    return g_pOnlinePrintDlg.data();
}
