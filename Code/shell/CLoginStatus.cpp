/*
 * Shows a modeless dialog with a centred label above a progress bar that draws no text. Its owner
 * sets the label through the item id kTextId and moves the bar through its range and position. The
 * dlgId property on each widget ties it to its dialog item id.
 */
#include "shell/CLoginStatus.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

CLoginStatus::CLoginStatus() : QDialog(nullptr)
{
    setObjectName(QStringLiteral("LoginStatus"));
    setWindowTitle(QStringLiteral("KOVAZORA"));
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    m_pText = new QLabel(this);
    m_pText->setProperty("dlgId", kTextId);
    m_pText->setAlignment(Qt::AlignCenter);
    m_pProgress = new QProgressBar(this);
    m_pProgress->setProperty("dlgId", kProgressId);
    m_pProgress->setTextVisible(false);
    layout->addWidget(m_pText);
    layout->addWidget(m_pProgress);
    resize(300, 80);
    // Called last, after both widgets are built and laid out.
    CreateEndpoint(QStringLiteral("LoginStatus"), IDD);
}

CLoginStatus::~CLoginStatus()
{
    // The KzWindow side is torn down in the body, before the QDialog base destroys the child
    // widgets.
    DestroyWindow();
}

void CLoginStatus::SetDlgItemText(int id, const QString& text)
{
    // Any id other than kTextId is ignored here, and GetDlgItemText returns an empty string for
    // it.
    if (id == kTextId)
        m_pText->setText(text);
}

QString CLoginStatus::GetDlgItemText(int id) const
{
    return id == kTextId ? m_pText->text() : QString();
}

void CLoginStatus::SetRange(int low, int high)
{
    m_pProgress->setRange(low, high);
}

void CLoginStatus::SetPos(int position)
{
    m_pProgress->setValue(position);
}

int CLoginStatus::GetPos() const
{
    return m_pProgress->value();
}
