/*
 * Lets the user see and change, for one market, how long the terminal may stay idle before it
 * locks. Construction builds the widgets and loads the current choice. The check box switches the
 * edit between the host's period, which is read-only, and the user's own period. OK checks the
 * minutes, writes the period in seconds to the market session, and stores either the system choice
 * or the user's period through IdleLockSettings.
 */
#include "logon/CTempLogOffTimeout.h"

#include "shell/CAppCommands.h"
#include "session/CAppSession.h"
#include "controls/CGEdit.h"
#include "platform/KzMessageBox.h"
#include "platform/KzMessageBoxUi.h"
#include "platform/KzWindow.h"
#include "settings/CAppRegistry.h"

#include <QCheckBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdlib>

// --- Dialog ---------------------------------------------------------------------------------------

CTempLogOffTimeout::CTempLogOffTimeout(QWidget* parent)
    : CTempLogOffTimeout(gApp.m_nFirstLogonMarket == 1 ? 1 : 0, parent)
{
}

// A market number that IsMarket rejects falls back to market 0, and every later read and write
// goes to m_nMarket.
CTempLogOffTimeout::CTempLogOffTimeout(int market, QWidget* parent)
    : QDialog(parent)
    , m_nMarket(IsMarket(market) ? market : 0)
{
    Build();
}

CTempLogOffTimeout::~CTempLogOffTimeout() = default;

void CTempLogOffTimeout::Build()
{
    setWindowTitle(QString::fromLatin1(kCaption));
    setFont(QFont(QStringLiteral("Tahoma"), 8));

    auto* label = new QLabel(QStringLiteral("&Time out period before temporary log off (use 0 to disable temporary log off)"), this);
    label->setWordWrap(true);
    m_pEdit = new CGEdit(CGEdit::KindDigits, 0, -1);
    m_pEdit->setParent(this);
    m_pEdit->setObjectName(QStringLiteral("1090"));
    // The buddy makes the label's &T mnemonic move focus to the edit.
    label->setBuddy(m_pEdit);
    auto* unit = new QLabel(QStringLiteral("minutes"), this);
    m_pCheck = new QCheckBox(QStringLiteral("Use &system defined time out period"), this);
    m_pCheck->setObjectName(QStringLiteral("1091"));
    m_pOK = new QPushButton(QStringLiteral("OK"), this);
    m_pOK->setDefault(true);
    m_pCancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_pStatus = new QLabel(this);
    m_pStatus->setObjectName(QStringLiteral("1049"));

    auto* periodRow = new QHBoxLayout;
    periodRow->addWidget(m_pEdit);
    periodRow->addWidget(unit);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_pOK);
    buttons->addWidget(m_pCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addLayout(periodRow);
    layout->addWidget(m_pCheck);
    layout->addWidget(m_pStatus);
    layout->addLayout(buttons);

    connect(m_pCheck, &QCheckBox::clicked, this, [this] { OnCheckClicked(); });
    connect(m_pOK, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_pCancel, &QPushButton::clicked, this, [this] { reject(); });
    // The stored choice is loaded here, so a newly constructed dialog already shows a period
    // before Run.
    OnInitDialog();
}

void CTempLogOffTimeout::OnInitDialog()
{
    m_pCheck->setChecked(GetUseSystemTimeOut(m_nMarket) != 0);
    ShowPeriod();
}

void CTempLogOffTimeout::OnCheckClicked()
{
    ShowPeriod();
}

void CTempLogOffTimeout::ShowPeriod()
{
    // Stored periods are seconds and are shown as whole minutes, truncated: 150 seconds shows as
    // 2. The user's own period gets focus and is selected, so typing replaces it.
    if (m_pCheck->isChecked()) {
        m_pEdit->setText(QString::number(GetSystemTimeOutPeriod(m_nMarket) / 60));
        m_pEdit->setEnabled(false);
        return;
    }
    m_pEdit->setText(QString::number(GetUserTimeOutPeriod(m_nMarket) / 60));
    m_pEdit->setEnabled(true);
    m_pEdit->setFocus(Qt::OtherFocusReason);
    m_pEdit->selectAll();
}

void CTempLogOffTimeout::OnOK()
{
    m_pStatus->clear();
    const long minutes = ReadNumber(m_pEdit->text());
    // A value out of range keeps the dialog open, puts the message on the status line and returns
    // focus to the edit; nothing is stored.
    if (minutes > kMaxMinutes || minutes < 0) {
        m_pStatus->setText(QString::fromLatin1(kTextTooLong));
        m_pEdit->setFocus(Qt::OtherFocusReason);
        return;
    }
    // At the limit, 500 minutes gives 30000 seconds, which still fits the signed 16-bit value.
    const i16 seconds = static_cast<i16>(minutes * 60);
    // The session takes the shown minutes in both cases. With the box checked it gets the host's
    // period rounded down to whole minutes: 3630 seconds is stored as 3600.
    gApp.m_MarketSession[m_nMarket].m_nAutoLockPeriod = static_cast<u16>(seconds);
    if (m_pCheck->isChecked()) {
        SetUseSystemTimeOut(m_nMarket, 1);
    } else {
        SetUseSystemTimeOut(m_nMarket, 0);
        // Only the unchecked case saves the user's period; with the box checked, the stored user
        // period stays as it was.
        SetUserTimeOutPeriod(m_nMarket, seconds);
    }
    done(IDOK);
}

int CTempLogOffTimeout::Run()
{
    return kz::ExecDialog(this, QString::fromLatin1(kCaption));
}

void InstallIdleTimeoutCommand()
{
    CAppCommands::SetCommandHandler(CTempLogOffTimeout::kCommandId, [] {
        // Each run of the command builds a fresh dialog for the default market; if the main frame
        // is not a QWidget, the dialog has no parent.
        CTempLogOffTimeout dialog(dynamic_cast<QWidget*>(gApp.m_pMainFrame));
        dialog.Run();
    });
}
