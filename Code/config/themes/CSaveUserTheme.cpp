/*
 * Builds the "Save Theme" dialog in code: a label and a name field in one row, with OK and Cancel
 * right-aligned below. Object names are set to the numeric item ids, so the widgets can be found
 * by those ids. OK runs OnOK, which checks the name and stores it in m_strThemeName before
 * accepting; Cancel rejects and leaves m_strThemeName untouched.
 */
#include "config/themes/CSaveUserTheme.h"

#include "config/themes/CTheme.h"
#include "platform/KzMessageBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CSaveUserTheme::CSaveUserTheme(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Save Theme"));
    setObjectName(QStringLiteral("CSaveUserTheme"));
    auto* label = new QLabel(QStringLiteral("Save Theme As:"), this);
    m_pName = new QLineEdit(this);
    m_pName->setObjectName(QString::number(IDC_THEME_NAME));
    // The field itself stops input at the theme name limit.
    m_pName->setMaxLength(CTheme::kMaxNameLength);
    m_pOk = new QPushButton(QStringLiteral("OK"), this);
    m_pOk->setObjectName(QString::number(IDC_OK));
    // As the default button, OK is triggered by Enter in the name field.
    m_pOk->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QString::number(IDC_CANCEL));

    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(m_pName, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_pOk);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);

    connect(m_pOk, &QPushButton::clicked, this, &CSaveUserTheme::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

CSaveUserTheme::~CSaveUserTheme() = default;

void CSaveUserTheme::OnOK()
{
    const QString name = m_pName->text();
    // An overlong name keeps the dialog open with focus on the field and no message.
    if (name.size() > CTheme::kMaxNameLength) {
        m_pName->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (CTheme::HasForbiddenCharacter(name)) {
        kz::MessageBox(QStringLiteral("Theme Name cannot contain \\/:*?\"<>|"), QStringLiteral("Theme Name"), MB_ICONHAND);
        m_pName->setFocus(Qt::OtherFocusReason);
        return;
    }
    // An empty name passes both checks and is accepted.
    m_strThemeName = name;
    accept();
}
