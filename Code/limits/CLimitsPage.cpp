#include "limits/CLimitsPage.h"

#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "session/CUtilBlocks.h"
#include "shell/CUtilControlText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

CLimitsPage::CLimitsPage(int windowType, const QString& caption, QWidget* parent)
    : QWidget(parent)
    , m_nWindowType(windowType)
{
    setWindowTitle(caption);
    m_pGrid = new QGridLayout(this);
    m_pStatus = new QLabel(this);
    m_pStatus->setObjectName(QStringLiteral("item1035"));
    m_pGrid->addWidget(m_pStatus, 100, 0, 1, 8);
    CreateEndpoint(caption);
}

CLimitsPage::~CLimitsPage()
{
    Unregister();
    DestroyWindow();
}

void CLimitsPage::Register()
{
    if (!m_bRegistered)
        m_bRegistered = gApp.RegisterWindow(m_nWindowType, this) >= 0;
}

void CLimitsPage::Unregister()
{
    if (m_bRegistered)
        gApp.RemoveRegisteredWindow(m_nWindowType, this);
    m_bRegistered = false;
}

template <class T>
T* CLimitsPage::Place(T* widget, int id, int row, int column)
{
    if (id)
        widget->setObjectName(QStringLiteral("item%1").arg(id));
    m_pGrid->addWidget(widget, row, column);
    return widget;
}

QLabel* CLimitsPage::AddLabel(int id, const QString& text, int row, int column)
{
    return Place(new QLabel(text, this), id, row, column);
}

QLineEdit* CLimitsPage::AddEdit(int id, int row, int column, bool readOnly)
{
    auto* edit = Place(new QLineEdit(this), id, row, column);
    edit->setReadOnly(readOnly);
    return edit;
}

QAbstractButton* CLimitsPage::AddButton(int id, const QString& text, int row, int column)
{
    auto* button = Place(new QPushButton(text, this), id, row, column);
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, [this, id] { OnCommand(id); });
    return button;
}

QAbstractButton* CLimitsPage::AddCheck(int id, const QString& text, int row, int column)
{
    auto* box = Place(new QCheckBox(text, this), id, row, column);
    connect(box, &QCheckBox::clicked, this, [this, id] { OnCommand(id); });
    return box;
}

QAbstractButton* CLimitsPage::AddRadio(int id, const QString& text, int row, int column)
{
    auto* radio = Place(new QRadioButton(text, this), id, row, column);
    radio->setAutoExclusive(false);
    connect(radio, &QRadioButton::clicked, this, [this, id] { OnCommand(id); });
    return radio;
}

QComboBox* CLimitsPage::AddCombo(int id, int row, int column)
{
    auto* combo = Place(new QComboBox(this), id, row, column);
    connect(combo, &QComboBox::activated, this, [this, id] { OnCommand(id); });
    return combo;
}

void CLimitsPage::FilterDecimal(int id, int maxIntegerDigits, int maxDecimalDigits)
{
    if (auto* edit = qobject_cast<QLineEdit*>(Item(id)))
        connect(edit, &QLineEdit::textEdited, this, [edit, maxIntegerDigits, maxDecimalDigits] {
            CUtilControlText::CheckDecimalText(edit, static_cast<i16>(maxIntegerDigits), static_cast<i16>(maxDecimalDigits));
        });
}

QWidget* CLimitsPage::Item(int id) const
{
    return findChild<QWidget*>(QStringLiteral("item%1").arg(id));
}

QString CLimitsPage::Text(int id) const
{
    QWidget* w = Item(id);
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->text();
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit->text();
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return combo->currentText();
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        return button->text();
    return {};
}

void CLimitsPage::SetText(int id, const QString& text)
{
    QWidget* w = Item(id);
    if (auto* label = qobject_cast<QLabel*>(w))
        label->setText(text);
    else if (auto* edit = qobject_cast<QLineEdit*>(w))
        edit->setText(text);
    else if (auto* combo = qobject_cast<QComboBox*>(w))
        combo->setEditText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
        button->setText(text);
}

void CLimitsPage::Enable(int id, bool enable)
{
    if (QWidget* w = Item(id))
        w->setEnabled(enable);
}

bool CLimitsPage::IsEnabled(int id) const
{
    QWidget* w = Item(id);
    return w && w->isEnabled();
}

void CLimitsPage::Show(int id, bool show)
{
    if (QWidget* w = Item(id))
        w->setVisible(show);
}

void CLimitsPage::Check(int id, bool checked)
{
    if (auto* b = qobject_cast<QAbstractButton*>(Item(id)))
        b->setChecked(checked);
}

bool CLimitsPage::IsChecked(int id) const
{
    auto* b = qobject_cast<QAbstractButton*>(Item(id));
    return b && b->isChecked();
}

QString CLimitsPage::Status() const { return m_pStatus->text(); }

void CLimitsPage::SetStatus(const QString& text)
{
    m_pStatus->setText(text);
    if (QWidget* w = Item(m_nQueryButton))
        w->setFocus();
}

void CLimitsPage::Click(int id)
{
    if (auto* b = qobject_cast<QAbstractButton*>(Item(id))) {
        if (b->isCheckable())
            b->setChecked(!b->isChecked());
    }
    OnCommand(id);
}

LRESULT CLimitsPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DATA_BLOCK:
        m_nReplyMarket = static_cast<int>(wParam & 0xFF);
        CUtilBlocks::ConsumeDataBlock(wParam, lParam,
                                      [this](const unsigned char* data, std::size_t length) { OnHostReply(data, length); });
        return 1;
    case WM_LIMITS_TIMER:
        OnLimitsTimer();
        return 0;
    case WM_TIMER:
        OnTimer(static_cast<UINT_PTR>(wParam));
        return 0;
    case WM_INVITATION:
        OnInvitation();
        return 0;
    default:
        return KzWindow::WindowProc(message, wParam, lParam);
    }
}
