/*
 * Builds and runs a modal yes/no dialog that asks whether reports are printed and whether that
 * answer is saved. DoModal puts m_strMessage into the centred label through OnInitDialog, then
 * runs the dialog. Each button records print (1 or 0) and the Save checkbox state in m_Result,
 * then closes through OnClose, which sets m_bClosed and ends the dialog with done(0). Callers read
 * the answer afterwards through GetPrintChoice and GetSaveChoice, not from a return value.
 */
#include "printing/CPrintSelector.h"

#include "platform/KzMessageBoxUi.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CPrintSelector::CPrintSelector(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Report Printing Option"));
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Choice for this Session : "), this);
    auto* groupLayout = new QVBoxLayout(group);
    m_pMessage = new QLabel(group);
    m_pMessage->setAlignment(Qt::AlignCenter);
    groupLayout->addWidget(m_pMessage);
    m_pSaveCheck = new QCheckBox(QStringLiteral("Save"), this);
    auto* saveText = new QLabel(QStringLiteral("Save this selection for future settings"), this);
    m_pYes = new QPushButton(QStringLiteral("&Yes"), this);
    m_pNo = new QPushButton(QStringLiteral("&No"), this);
    // Yes is the default button, so Enter in the dialog answers yes.
    m_pYes->setDefault(true);
    m_pYes->setAutoDefault(true);
    m_pNo->setAutoDefault(false);
    auto* saveRow = new QHBoxLayout;
    saveRow->addWidget(m_pSaveCheck);
    saveRow->addWidget(saveText);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_pYes);
    buttons->addWidget(m_pNo);
    layout->addWidget(group);
    layout->addLayout(saveRow);
    layout->addLayout(buttons);
    connect(m_pYes, &QPushButton::clicked, this, &CPrintSelector::OnYes);
    connect(m_pNo, &QPushButton::clicked, this, &CPrintSelector::OnNo);
}

CPrintSelector::~CPrintSelector() = default;

QWidget* CPrintSelector::GetDlgItem(int id) const
{
    switch (id) {
    case IDC_MESSAGE: return m_pMessage;
    case IDC_SAVE: return m_pSaveCheck;
    case IDYES_: return m_pYes;
    case IDNO_: return m_pNo;
    default: return nullptr;
    }
}

void CPrintSelector::OnInitDialog()
{
    m_pMessage->setText(m_strMessage);
    m_bClosed = 0;
}

void CPrintSelector::OnYes()
{
    // The Save checkbox is read at the moment of the click, and it fills remember for either
    // answer.
    m_Result.remember = m_pSaveCheck->isChecked() ? 1 : 0;
    m_Result.print = 1;
    OnClose();
}

void CPrintSelector::OnNo()
{
    m_Result.remember = m_pSaveCheck->isChecked() ? 1 : 0;
    m_Result.print = 0;
    OnClose();
}

void CPrintSelector::OnClose()
{
    // Every way out passes here, whether a button or the window's close button; closing the window
    // without a button leaves m_Result untouched, so a fresh dialog answers print 0, remember 0.
    m_bClosed = 1;
    done(0);
}

void CPrintSelector::closeEvent(QCloseEvent* event)
{
    event->accept();
    OnClose();
}

void CPrintSelector::keyPressEvent(QKeyEvent* event)
{
    // The question cannot be cancelled with Escape.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

int CPrintSelector::DoModal()
{
    // The label must hold the message before the dialog runs; the answer is read through
    // GetPrintChoice and GetSaveChoice afterwards.
    OnInitDialog();
    kz::ExecDialog(this, QStringLiteral("Report Printing Option"));
    return 0;
}
