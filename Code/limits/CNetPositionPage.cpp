#include "limits/CNetPositionPage.h"

#include "core/WindowTypes.h"
#include "limits/CNetPositionCM.h"
#include "localdb/CKovaPlusDB.h"
#include "localdb/ldb_records_clients.h"
#include "session/CAppSession.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include <cstring>

CNetPosPageCM::CNetPosPageCM(QWidget* parent)
    : CLimitsPage(WindowType::NetPosSheet, QStringLiteral("ZORA"), parent)
{
    m_pStatus->setObjectName(QStringLiteral("item%1").arg(IDC_STATUS));
    m_lstPositions = new QListWidget(this);
    m_lstPositions->setObjectName(QStringLiteral("item%1").arg(IDC_LIST));
    m_pGrid->addWidget(m_lstPositions, 0, 0, 1, 8);
    AddLabel(0, QStringLiteral("GRAND\nTOTALS"), 1, 0);
    int column = 1;
    for (int id : {IDC_BUY_VALUE, IDC_BUY_QTY, IDC_SELL_QTY, IDC_SELL_VALUE, IDC_NET_VALUE, IDC_MTOM})
        AddEdit(id, 1, column++, true)->setEnabled(false);
    AddLabel(0, QStringLiteral("Market"), 2, 0);
    AddCombo(IDC_MARKET, 2, 1);
    AddLabel(0, QStringLiteral("Client Type"), 2, 2);
    AddCombo(IDC_CLIENT_TYPE, 2, 3);
    AddLabel(0, QStringLiteral("Client Account"), 2, 4);
    QComboBox* account = AddCombo(IDC_ACCOUNT, 2, 5);
    account->setEditable(true);
    account->setInsertPolicy(QComboBox::NoInsert);
    connect(account->lineEdit(), &QLineEdit::textEdited, this, &CNetPosPageCM::OnAccountEditUpdate);
    m_pNetPosition = std::make_unique<CNetPositionCM>(this);
    Register();
}

CNetPosPageCM::~CNetPosPageCM()
{
    Unregister();
    m_pNetPosition.reset();
}

int CNetPosPageCM::OnInitDialog()
{
    auto* account = qobject_cast<QComboBox*>(Item(IDC_ACCOUNT));
    account->clear();
    account->addItem(QStringLiteral("ACCOUNT"));
    if (gApp.m_pDB) {
        std::vector<const ldb_client_info*> clients;
        // 7: no client; whatever was read is listed in the order read.
        gApp.m_pDB->ReadAllCliAcc(clients);
        for (const ldb_client_info* c : clients)
            if (c)
                account->addItem(QString::fromLatin1(
                    c->account_number, static_cast<int>(strnlen(c->account_number, sizeof c->account_number))));
        for (const ldb_client_info* c : clients)
            delete c;
    }
    account->setCurrentIndex(0);
    account->lineEdit()->setMaxLength(10);
    return m_pNetPosition->Init();
}

QStringList CNetPosPageCM::Rows() const
{
    QStringList rows;
    for (int i = 0; i < m_lstPositions->count(); ++i)
        rows << m_lstPositions->item(i)->text();
    return rows;
}

void CNetPosPageCM::SelectClientType(const QString& text)
{
    auto* box = qobject_cast<QComboBox*>(Item(IDC_CLIENT_TYPE));
    box->setCurrentIndex(box->findText(text));
    OnCommand(IDC_CLIENT_TYPE);
}

void CNetPosPageCM::TypeAccount(const QString& text)
{
    auto* box = qobject_cast<QComboBox*>(Item(IDC_ACCOUNT));
    box->lineEdit()->setText(text);
    OnAccountEditUpdate(text);
}

void CNetPosPageCM::OnAccountEditUpdate(const QString& text)
{
    auto* edit = qobject_cast<QComboBox*>(Item(IDC_ACCOUNT))->lineEdit();
    QString kept;
    int caret = edit->cursorPosition();
    for (QChar c : text) {
        if (c.unicode() < 128 && c.isLetterOrNumber()) {
            kept += c.toUpper();
        } else {
            QApplication::beep();
            --caret;
        }
    }
    if (kept != text) {
        edit->setText(kept);
        edit->setCursorPosition(std::max(0, caret));
    }
}

void CNetPosPageCM::EndSheet()
{
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* dialog = qobject_cast<QDialog*>(w)) {
            dialog->done(1);
            return;
        }
}

void CNetPosPageCM::OnCommand(int id)
{
    if (id == IDC_CLIENT_TYPE)
        m_pNetPosition->OnClientTypeChange();
    else if (id == IDC_MARKET)
        m_pNetPosition->OnMarketChange();
}

void CNetPosPageCM::OnHostReply(const uint8_t* message, std::size_t length)
{
    // Replies of the capital market routed to this window type are not the page's.
    if (ReplyMarket() != CNetPositionCM::kMarket)
        return;
    m_pNetPosition->OnHostReply(message, length);
}

void CNetPosPageCM::OnInvitation() { m_pNetPosition->OnInvitation(); }
