#include "logon/CTempLogOffTimeout.h"

#include "shell/CAppCommands.h"
#include "shell/CAppSession.h"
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

namespace {

bool IsMarket(int market)
{
    return market == 0 || market == 1;
}

// A decimal text as the C library reads it: leading blanks and sign, then digits; anything
// else ends the number. Out-of-range values saturate instead of overflowing.
long ReadNumber(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    return std::strtol(bytes.constData(), nullptr, 10);
}

i16 To16Bits(long value)
{
    return static_cast<i16>(static_cast<u16>(static_cast<unsigned long>(value) & 0xFFFFu));
}

QString ReadValue(int market, const char* name)
{
    QString value;
    if (!IsMarket(market))
        return value;
    CAppRegistry registry(gApp);
    registry.ReadSettingValue(QString::fromLatin1(name), value, static_cast<short>(market));
    return value;
}

int WriteValue(int market, const char* name, const QString& value)
{
    if (!IsMarket(market))
        return 0;
    CAppRegistry registry(gApp);
    return registry.WriteSettingValue(QString::fromLatin1(name), value, static_cast<short>(market));
}

} // namespace

// --- Settings ------------------------------------------------------------------------------------

i16 CTempLogOffTimeout::GetSystemTimeOutPeriod(int market)
{
    const QString text = ReadValue(market, kSystemPeriodName);
    return text.isEmpty() ? i16(0) : To16Bits(ReadNumber(text));
}

i16 CTempLogOffTimeout::GetUserTimeOutPeriod(int market)
{
    const QString text = ReadValue(market, kUserPeriodName);
    return text.isEmpty() ? GetSystemTimeOutPeriod(market) : To16Bits(ReadNumber(text));
}

int CTempLogOffTimeout::GetUseSystemTimeOut(int market)
{
    return ReadValue(market, kUseSystemName) == QLatin1String("No") ? 0 : 1;
}

int CTempLogOffTimeout::SetSystemTimeOutPeriod(int market, i16 period)
{
    return WriteValue(market, kSystemPeriodName, QString::number(int(period)));
}

int CTempLogOffTimeout::SetUseSystemTimeOut(int market, int flag)
{
    return WriteValue(market, kUseSystemName, flag ? QStringLiteral("Yes") : QStringLiteral("No"));
}

int CTempLogOffTimeout::SetUserTimeOutPeriod(int market, i16 period)
{
    return WriteValue(market, kUserPeriodName, QString::number(int(period)));
}

void CTempLogOffTimeout::ApplyHostIdlePeriod(int market, u16 hostPeriodSeconds)
{
    if (!IsMarket(market))
        return;
    CMarketSession& session = gApp.m_MarketSession[market];
    session.m_nAutoLockPeriod = hostPeriodSeconds;
    SetSystemTimeOutPeriod(market, static_cast<i16>(hostPeriodSeconds));
    if (!GetUseSystemTimeOut(market))
        session.m_nAutoLockPeriod = static_cast<u16>(GetUserTimeOutPeriod(market));
}

// --- Dialog ---------------------------------------------------------------------------------------

CTempLogOffTimeout::CTempLogOffTimeout(QWidget* parent)
    : CTempLogOffTimeout(gApp.m_nFirstLogonMarket == 1 ? 1 : 0, parent)
{
}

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
    if (minutes > kMaxMinutes || minutes < 0) {
        m_pStatus->setText(QString::fromLatin1(kTextTooLong));
        m_pEdit->setFocus(Qt::OtherFocusReason);
        return;
    }
    const i16 seconds = static_cast<i16>(minutes * 60);
    gApp.m_MarketSession[m_nMarket].m_nAutoLockPeriod = static_cast<u16>(seconds);
    if (m_pCheck->isChecked()) {
        SetUseSystemTimeOut(m_nMarket, 1);
    } else {
        SetUseSystemTimeOut(m_nMarket, 0);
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
        CTempLogOffTimeout dialog(dynamic_cast<QWidget*>(gApp.m_pMainFrame));
        dialog.Run();
    });
}
