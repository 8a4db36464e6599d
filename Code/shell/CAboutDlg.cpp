/*
 * Builds the About dialog as a grid of labels and two buttons, each named "item<id>" so that
 * GetDlgItem and GetDlgItemText find it by its dialog id. The constructor lays out every item with
 * empty text. OnInitDialog then looks the labels up again to set the version lines, fonts,
 * warning, maker and notice. accept rewrites the two version lines through DoDataExchange before
 * the dialog closes, and the support button shows the desk's number in a message box.
 */
#include "shell/CAboutDlg.h"

#include "platform/KzMessageBox.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// The program version line: a fixed label, two tabs, a dash and kVersionText exactly as written.
QString VersionLine()
{
    return QString::asprintf("KOVAZORA Version\t\t - %s", CAboutDlg::kVersionText);
}

// Fills the three %d of the caller's format with kMarketVersion in order, so the format must take
// exactly three ints. With {1, 0, 33} and "... - %d. %d. %d", the line ends "- 1. 0. 33".
QString MarketVersionLine(const char* format)
{
    return QString::asprintf(format, CAboutDlg::kMarketVersion[0], CAboutDlg::kMarketVersion[1],
                             CAboutDlg::kMarketVersion[2]);
}

// Object name of a dialog item, so id 1103 becomes "item1103". AddLabel, the buttons and
// GetDlgItem all go through it, so an item and its lookup agree.
QString ItemName(int id)
{
    return QStringLiteral("item%1").arg(id);
}

} // namespace

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About KOVAZORA"));
    // Names the dialog after IDD in the same way the items are named after their ids.
    setObjectName(QStringLiteral("dialog%1").arg(int(IDD)));

    auto* layout = new QGridLayout(this);
    auto* icon = new QLabel(this);
    icon->setObjectName(ItemName(IDC_ICON));
    // The application's window icon at 32 by 32 pixels, or the style's computer icon when the
    // application has none.
    icon->setPixmap(QApplication::windowIcon().isNull()
                        ? style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32)
                        : QApplication::windowIcon().pixmap(32, 32));
    // The icon spans rows 0 to 2 of column 0, beside the three text lines.
    layout->addWidget(icon, 0, 0, 3, 1, Qt::AlignTop);

    int row = 0;
    // The version, blank and lending-market version labels take rows 0, 1 and 2 of column 1, empty
    // until OnInitDialog fills them.
    for (int id : {int(IDC_VERSION), int(IDC_BLANK), int(IDC_MARKET_VERSION)})
        layout->addWidget(AddLabel(id, QString()), row++, 1);

    auto* licensee = new QGroupBox(this);
    auto* licenseeLayout = new QVBoxLayout(licensee);
    licenseeLayout->addWidget(new QLabel(QStringLiteral("This product is licensed to:"), licensee));
    licenseeLayout->addWidget(new QLabel(QStringLiteral("KOVAZORA Trading Member"), licensee));
    licenseeLayout->addWidget(new QLabel(QStringLiteral("Demo Tower, Kestrel Trade Park, Demoville 400099"), licensee));
    layout->addWidget(licensee, row++, 1);

    // Notice and maker share one row; the warning below them spans both text columns and wraps.
    layout->addWidget(AddLabel(IDC_NOTICE, QString()), row, 0);
    layout->addWidget(AddLabel(IDC_MAKER, QString()), row++, 1);
    QLabel* warning = AddLabel(IDC_WARNING, QString());
    warning->setWordWrap(true);
    layout->addWidget(warning, row++, 0, 1, 2);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(ItemName(IDC_OK));
    // As the default button, OK also answers Enter, which goes through accept and so through
    // DoDataExchange.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* support = new QPushButton(QStringLiteral("Tech Support..."), this);
    support->setObjectName(ItemName(IDC_TECH_SUPPORT));
    connect(support, &QPushButton::clicked, this, &CAboutDlg::OnTechSupport);
    // Both buttons sit in column 2, beside the first two text rows.
    layout->addWidget(ok, 0, 2);
    layout->addWidget(support, 1, 2);

    // Called last because it finds the labels by name and casts what it finds straight to QLabel,
    // so every label must already exist.
    OnInitDialog();
}

CAboutDlg::~CAboutDlg() = default;

QLabel* CAboutDlg::AddLabel(int id, const QString& text)
{
    auto* label = new QLabel(text, this);
    label->setObjectName(ItemName(id));
    return label;
}

QWidget* CAboutDlg::GetDlgItem(int id) const
{
    // Searches this dialog's children by object name; an id that no item carries gives null.
    return findChild<QWidget*>(ItemName(id));
}

// Gives the text of a label or a push button; any other widget, or an unknown id, gives an empty
// string.
QString CAboutDlg::GetDlgItemText(int id) const
{
    QWidget* w = GetDlgItem(id);
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->text();
    if (auto* button = qobject_cast<QPushButton*>(w))
        return button->text();
    return QString();
}

bool CAboutDlg::OnInitDialog()
{
    // The warning uses a small font sized in points, while the maker and notice use a bold font
    // sized in pixels.
    m_WarningFont = QFont(QStringLiteral("Tahoma"));
    m_WarningFont.setPointSizeF(6.8);
    m_BoldFont = QFont(QStringLiteral("Verdana"));
    m_BoldFont.setPixelSize(13);
    m_BoldFont.setBold(true);

    static_cast<QLabel*>(GetDlgItem(IDC_VERSION))->setText(VersionLine());
    static_cast<QLabel*>(GetDlgItem(IDC_MARKET_VERSION))->setText(MarketVersionLine("ZORA Market Version\t\t - %d. %d. %d"));

    auto* warning = static_cast<QLabel*>(GetDlgItem(IDC_WARNING));
    warning->setFont(m_WarningFont);
    warning->setText(QStringLiteral(
        "Warning: this computer program is protected by copyright law and international treaties. "
        "Unauthorized reproduction or distribution of this program, or any portion of it, may result "
        "in severe civil and criminal penalties, and will be prosecuted to the maximum extent possible "
        "under the law."));

    auto* maker = static_cast<QLabel*>(GetDlgItem(IDC_MAKER));
    maker->setFont(m_BoldFont);
    maker->setText(QStringLiteral("KOVAZORA is a product of ORMIX Systems"));
    auto* notice = static_cast<QLabel*>(GetDlgItem(IDC_NOTICE));
    notice->setFont(m_BoldFont);
    notice->setText(QStringLiteral("NOTICE"));
    return true;
}

void CAboutDlg::DoDataExchange()
{
    // Same two lines as OnInitDialog writes, except that the lending-market line has a colon in
    // place of the tabs and dash.
    static_cast<QLabel*>(GetDlgItem(IDC_VERSION))->setText(VersionLine());
    static_cast<QLabel*>(GetDlgItem(IDC_MARKET_VERSION))->setText(MarketVersionLine("ZORA Market Version: %d. %d. %d"));
}

void CAboutDlg::accept()
{
    DoDataExchange();
    QDialog::accept();
}

void CAboutDlg::OnTechSupport()
{
    // Shows kSupportPhone and kSupportExtension as plain integers in one message box.
    kz::MessageBox(QString::asprintf("Please contact the Support Team at  %d / Ext: %d", kSupportPhone, kSupportExtension));
}
