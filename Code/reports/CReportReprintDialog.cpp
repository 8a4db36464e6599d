/*
 * This dialog lists the stored market statistics and market indices reports of one market, with
 * the copy counts and generation times kept in that market's resume data, and reprints a stored
 * report that many times. One CRRQData per market is built at construction from the market's
 * report folder and user id, and the combo box picks which one the list shows. Choosing a row by
 * click or arrow key enables the copies box, spin and Change. Change writes a count from 0 to 9
 * into the row and the resume data, and Reprint reads that count back from the row and sends the
 * stored file raw to the printer. The resume data is saved when the market changes, on Exit and on
 * close.
 */
#include "reports/CReportReprintDialog.h"

#include "core/UtilTime.h"
#include "platform/KzMessageBox.h"
#include "reports/CCMReport.h"
#include "reports/CRRQData.h"
#include "reports/CZORAReport.h"
#include "session/CAppSession.h"
#include "settings/AppSettingsFields.h"
#include "shell/WindowServices.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Row titles from the resume data are matched against these case-insensitively, both to choose
// which rows to show and which file to print.
constexpr const char* kStatisticsTitle = "MARKET STATISTICS";
constexpr const char* kIndicesTitle = "MARKET INDICES";
// A stored report larger than this is not a report: it is not read into memory.
constexpr qint64 kMaxSpoolBytes = 64 * 1024 * 1024;

// A dialog template's size (dialog units: a quarter of the font's mean character width across,
// an eighth of its height down) in pixels at `font`.
QSize DialogUnits(const QFont& font, int across, int down)
{
    const QFontMetrics fm(font);
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // For example, with the 52 letters advancing 260 pixels, 260 / 26 = 10 and (10 + 1) / 2 = 5,
    // so 414 units across become 414 × 5 / 4 = 517 pixels.
    const int meanWidth = (fm.horizontalAdvance(letters) / 26 + 1) / 2;
    return {across * meanWidth / 4, down * fm.height() / 8};
}

QPushButton* Button(const char* text, int id, QWidget* parent)
{
    auto* b = new QPushButton(QString::fromLatin1(text), parent);
    // The object name is the numeric control id, which is what GetDlgItem looks up. With
    // auto-default off, a focused button never becomes the dialog's default.
    b->setObjectName(QString::number(id));
    b->setAutoDefault(false);
    return b;
}

} // namespace

CReportReprintDialog::CReportReprintDialog(QWidget* parent) : QDialog(parent)
{
    // Both markets' resume data is made before any widget exists, each bound to its market's
    // report folder and session user id.
    for (int m = 0; m < 2; ++m)
        m_pResumeData[m] = std::make_unique<CRRQData>(m, ReportFolder(m), int(gApp.m_MarketSession[m].m_lUserId));

    setWindowTitle(QStringLiteral("Report Reprint Selector"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    auto* layout = new QVBoxLayout(this);
    auto* caption = new QLabel(QStringLiteral("List Of Latest Downloaded Reports"), this);
    caption->setAlignment(Qt::AlignCenter);
    layout->addWidget(caption);

    m_pList = new QTreeWidget(this);
    m_pList->setObjectName(QString::number(IDC_LIST));
    m_pList->setRootIsDecorated(false);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setHeaderLabels({QStringLiteral("Report Title"), QStringLiteral("Copies"), QStringLiteral("Last Generated Date"),
                              QStringLiteral("Last Generated Time")});
    // Each column at least as wide as its heading at the list's font, and the list as wide as
    // its columns: the dialog's font sets what the pixel widths hold.
    const int widths[] = {140, 45, 115, 115};
    const QFontMetrics headingFont(m_pList->header()->font());
    const int margin = 2 * m_pList->header()->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, m_pList->header()) + 2;
    int columns = 0;
    for (int c = 0; c < 4; ++c) {
        // For example, a heading wider than 115 pixels at the header font widens its column to the
        // text width plus twice the header margin plus 2.
        const int width = std::max(widths[c], headingFont.horizontalAdvance(m_pList->headerItem()->text(c)) + margin);
        m_pList->setColumnWidth(c, width);
        columns += width;
    }
    m_pList->setMinimumWidth(columns + 2 * m_pList->frameWidth());
    // The filter watches the list's Up and Down keys, so selection follows the keyboard as well as
    // clicks.
    m_pList->installEventFilter(this);
    connect(m_pList, &QTreeWidget::itemClicked, this, [this] { OnClickList(); });
    layout->addWidget(m_pList);

    m_pStatus = new QLabel(this);
    m_pStatus->setObjectName(QString::number(IDC_STATUS));
    m_pStatus->setAlignment(Qt::AlignCenter);
    m_pStatus->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    layout->addWidget(m_pStatus);

    auto* row = new QHBoxLayout;
    auto* selections = new QGroupBox(QStringLiteral("Selections : "), this);
    auto* selLayout = new QGridLayout(selections);
    m_pMarket = new QComboBox(selections);
    m_pMarket->setObjectName(QString::number(IDC_MARKET));
    m_pCopies = new QLineEdit(selections);
    m_pCopies->setObjectName(QString::number(IDC_COPIES));
    m_pCopies->setValidator(new QIntValidator(0, 9, m_pCopies));
    m_pSpin = new QSpinBox(selections);
    m_pSpin->setObjectName(QString::number(IDC_SPIN));
    m_pSpin->setRange(0, 9);
    m_pSpin->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    // The up-down control sets its buddy, the copies box.
    connect(m_pSpin, qOverload<int>(&QSpinBox::valueChanged), this, [this](int v) { m_pCopies->setText(QString::number(v)); });
    selLayout->addWidget(new QLabel(QStringLiteral("Mkt Selector"), selections), 0, 0);
    selLayout->addWidget(m_pMarket, 0, 1);
    selLayout->addWidget(new QLabel(QStringLiteral("No Of Copies"), selections), 1, 0);
    selLayout->addWidget(m_pCopies, 1, 1);
    selLayout->addWidget(m_pSpin, 1, 2);
    row->addWidget(selections);

    auto* commands = new QGroupBox(QStringLiteral("Commands : "), this);
    auto* cmdLayout = new QVBoxLayout(commands);
    m_pChange = Button("&Change", IDC_CHANGE, commands);
    m_pReprint = Button("&Reprint", IDC_REPRINT, commands);
    m_pExit = Button("&Exit", IDC_EXIT, commands);
    cmdLayout->addWidget(m_pChange);
    cmdLayout->addWidget(m_pReprint);
    cmdLayout->addWidget(m_pExit);
    row->addWidget(commands);
    layout->addLayout(row);

    connect(m_pChange, &QPushButton::clicked, this, [this] { OnBnClickedChange(); });
    connect(m_pReprint, &QPushButton::clicked, this, [this] { OnBnClickedReprint(); });
    connect(m_pExit, &QPushButton::clicked, this, [this] { OnBnClickedExit(); });

    // The template's 414 x 150 dialog units at the dialog's font, or what the controls need.
    setMinimumSize(DialogUnits(font(), 414, 150).expandedTo(sizeHint()));
    resize(minimumSize());

    // The initial market is chosen before the change signal is connected. Otherwise setting it
    // would run OnChangeMarket, saving and reloading before any list exists.
    OnInitDialog();
    connect(m_pMarket, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { OnChangeMarket(); });
}

CReportReprintDialog::~CReportReprintDialog() = default;

QString CReportReprintDialog::ReportFolder(int market) const
{
    // A throwaway report engine of the market's kind is built only to derive the folder from the
    // connection settings' report and log drives.
    const CONNECTION_SETTINGS& s = gApp.m_Config[market].m_ConnectionSettings;
    std::unique_ptr<CReport> engine;
    if (market == 1)
        engine = std::make_unique<CZORAReport>();
    else
        engine = std::make_unique<CCMReport>();
    engine->SetDrives(RecordField(s.ReportDrive, sizeof s.ReportDrive), RecordField(s.LogDrive, sizeof s.LogDrive));
    return engine->GetReportFolder();
}

void CReportReprintDialog::OnInitDialog()
{
    QString name;
    m_pMarket->addItem(CAppSession::GetMarketName(name, 0));
    m_pMarket->addItem(CAppSession::GetMarketName(name, 1));
    // The logged-on market is shown, the lending market when both are; with none logged on the
    // capital market is, so that the list always stands for an existing resume file.
    m_nMarket = 0;
    m_pMarket->setCurrentIndex(0);
    // A later market overwrites an earlier one, so the lending market wins when both are logged
    // on.
    for (int m = 0; m < 2; ++m) {
        if (gApp.m_MarketSession[m].m_bLoggedOn) {
            m_pMarket->setCurrentIndex(m);
            m_nMarket = m;
        }
    }
    EnableEditing(false, false);
    RefreshList();
    m_pList->setFocus();
    // With one character and a 0-to-9 validator, the box can hold only a single digit or nothing.
    m_pCopies->setMaxLength(1);
}

void CReportReprintDialog::RefreshList()
{
    CRRQData& data = ResumeData(m_nMarket);
    // A failed load is tried once more. If it still fails, the list stays empty.
    data.Load();
    if (!data.IsLoaded())
        data.Load();
    if (!data.IsLoaded())
        return;
    for (int entry = 0; entry < data.GetCount(); ++entry) {
        const QString title = QString::fromLatin1(CRRQData::KindTitle(entry));
        // Statistics rows are always shown. Indices rows are shown only for the capital market,
        // and every other entry is skipped.
        const bool shown = title.compare(QLatin1String(kStatisticsTitle), Qt::CaseInsensitive) == 0 ||
                           (title.compare(QLatin1String(kIndicesTitle), Qt::CaseInsensitive) == 0 && m_nMarket == 0);
        if (!shown)
            continue;
        QString date;
        QString time;
        // A time of 0 leaves the date and time cells blank.
        if (const uint32_t t = data.GetTime(entry)) {
            char d[64] = {};
            char h[64] = {};
            UtilTime::FormatHostDateTimeSpaced(t, d, h, 1);
            date = QString::fromLatin1(d);
            time = QString::fromLatin1(h);
        }
        // The copy count is stored as one character, the digit Change writes, so copies '3' shows
        // as "3". The entry number is kept in the row because skipped entries make row and entry
        // numbers differ.
        auto* item = new QTreeWidgetItem(m_pList, {title, QString(QChar(data.GetCopies(entry))), date, time});
        item->setData(0, Qt::UserRole, entry);
    }
}

QString CReportReprintDialog::RowText(int row, int column) const
{
    // A negative or past-the-end row gives an empty title, which callers treat as "no report
    // selected".
    const QTreeWidgetItem* item = row >= 0 ? m_pList->topLevelItem(row) : nullptr;
    return item ? item->text(column) : QString();
}

void CReportReprintDialog::SetStatus(const QString& text) { m_pStatus->setText(text); }

QString CReportReprintDialog::StatusText() const { return m_pStatus->text(); }

void CReportReprintDialog::EnableEditing(bool enable, bool reprint)
{
    m_pSpin->setEnabled(enable);
    m_pCopies->setEnabled(enable);
    m_pChange->setEnabled(enable);
    m_pReprint->setEnabled(reprint);
}

void CReportReprintDialog::SelectRow(int row)
{
    const QString title = RowText(row, 0);
    if (!title.isEmpty()) {
        SetStatus(title + QStringLiteral(" report has been selected"));
        m_pCopies->setText(RowText(row, 1));
        // The spin's signal is blocked so that setting its value does not write the copies box
        // back through the valueChanged handler.
        const QSignalBlocker block(m_pSpin);
        m_pSpin->setValue(RowText(row, 1).toInt());
        EnableEditing(true, true);
    } else {
        SetStatus(QStringLiteral("No report has been selected"));
        EnableEditing(false, false);
    }
}

void CReportReprintDialog::OnClickList()
{
    QTreeWidgetItem* item = m_pList->currentItem();
    m_nSelItem = item ? m_pList->indexOfTopLevelItem(item) : -1;
    SelectRow(m_nSelItem);
}

bool CReportReprintDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The target row is computed from the current item before the list moves. The event still goes
    // on to the list, so its own selection moves as usual.
    if (watched == m_pList && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        QTreeWidgetItem* item = m_pList->currentItem();
        const int selected = item ? m_pList->indexOfTopLevelItem(item) : -1;
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            if (key == Qt::Key_Up)
                m_nSelItem = selected > 0 ? selected - 1 : selected;
            else
                m_nSelItem = selected + 1;
            // A row below the last one has no title: nothing else changes.
            if (!RowText(m_nSelItem, 0).isEmpty())
                SelectRow(m_nSelItem);
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CReportReprintDialog::OnBnClickedChange()
{
    bool ok = false;
    // An empty box fails the conversion and shows the integer message. A number is checked against
    // 0 to 9 after the status is cleared.
    const int value = m_pCopies->text().trimmed().toInt(&ok);
    if (!ok) {
        kz::MessageBox(QStringLiteral("Please enter an integer."), QStringLiteral("KOVAZORA"), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    m_nCopies = value;
    SetStatus(QStringLiteral(" "));
    if (m_nCopies < 0 || m_nCopies > 9) {
        SetStatus(QStringLiteral("Number of copies should be between 0 and 9 only"));
        return;
    }
    const QString text = QString::number(m_nCopies);
    m_pCopies->setEnabled(false);
    m_pChange->setEnabled(false);
    m_pSpin->setEnabled(false);
    // The copies live in the resume data until it is saved (market change, close, Exit).
    if (QTreeWidgetItem* item = m_nSelItem >= 0 ? m_pList->topLevelItem(m_nSelItem) : nullptr) {
        item->setText(1, text);
        // The resume entry is taken from the row's stored entry number and gets the count's single
        // digit.
        ResumeData(m_nMarket).SetCopies(item->data(0, Qt::UserRole).toInt(), text.at(0).toLatin1());
    }
    m_pList->setFocus();
}

QString CReportReprintDialog::GetReprintFilePath()
{
    const QString title = RowText(m_nSelItem, 0);
    if (!title.isEmpty())
        SetStatus(title + QStringLiteral(" report has been selected for Printing"));
    // Any title other than indices selects the statistics file.
    const bool indices = title.compare(QLatin1String(kIndicesTitle), Qt::CaseInsensitive) == 0;
    const QString folder = ReportFolder(m_nMarket);
    // An empty folder returns no path without changing the status, apart from the "selected for
    // Printing" text set just above.
    if (folder.isEmpty())
        return QString();
    const QString path = QDir(folder).filePath(indices ? QStringLiteral("TRPT00000.A05") : QStringLiteral("TRPT00000.A04"));
    if (!QFileInfo(path).isFile()) {
        SetStatus(QStringLiteral("File for Printing Not Found"));
        return QString();
    }
    return path;
}

bool CReportReprintDialog::SpoolAndPrint(const QString& path, int copies)
{
    const QFileInfo stored(path);
    const QString spool = stored.dir().filePath(QString::fromLatin1(kSpoolName));
    // The document title is chosen from the stored file's suffix, not from the row, so the A05
    // file always prints as the index report.
    const QString title = stored.suffix().compare(QStringLiteral("A05"), Qt::CaseInsensitive) == 0
                              ? QStringLiteral("MARKET INDEX REPORT")
                              : QStringLiteral("MARKET STATISTICS REPORT");
    // An old spool file is removed first because QFile::copy does not overwrite an existing file.
    // It is removed again afterwards whether or not printing worked.
    QFile::remove(spool);
    // A spool file that cannot be made or read prints nothing and shows no box, but it is not
    // reported as printed either.
    bool printed = false;
    if (QFile::copy(path, spool)) {
        QFile file(spool);
        if (file.open(QIODevice::ReadOnly) && file.size() <= kMaxSpoolBytes) {
            const QByteArray bytes = file.readAll();
            const std::string text(bytes.constData(), std::size_t(bytes.size()));
            // The stored copy goes to the printer raw, one document a copy; without a printing
            // service nothing prints.
            kz::Printing* printing = kz::Service<kz::Printing>();
            printed = printing && printing->PrintRaw(title.toStdString(), text, copies);
            if (!printed)
                kz::MessageBox(QStringLiteral("Error in Printing Report."), QStringLiteral("Error"), MB_OK | MB_ICONHAND);
        }
    }
    QFile::remove(spool);
    return printed;
}

void CReportReprintDialog::OnBnClickedReprint()
{
    m_pReprint->setEnabled(false);
    // The count is read back from the row's text, so a row whose count is not a number reads as 0
    // and is not printed.
    const int copies = RowText(m_nSelItem, 1).toInt();
    const QString title = RowText(m_nSelItem, 0);
    if (copies == 0) {
        SetStatus(QStringLiteral("Printing not done as number Of copies for the selected report is 0 "));
    } else if (copies >= 1 && copies <= 9) {
        const QString path = GetReprintFilePath();
        if (!path.isEmpty()) {
            // A failed print is told as failed, not as spooled.
            if (SpoolAndPrint(path, copies))
                SetStatus(title + QStringLiteral(" report has been spooled for Printing"));
            else
                SetStatus(QStringLiteral("Error in Printing Report."));
        }
    }
    // All editing stays disabled after a reprint until another row is chosen.
    m_pChange->setEnabled(false);
    m_pReprint->setEnabled(false);
    m_pCopies->setEnabled(false);
    m_pSpin->setEnabled(false);
    m_pList->setFocus();
}

void CReportReprintDialog::OnChangeMarket()
{
    QString name;
    const QString text = m_pMarket->currentText();
    // The market is found by comparing the shown name with the lending market's name; any other
    // text means the capital market.
    const int market = text == CAppSession::GetMarketName(name, 1) ? 1 : 0;
    // The old market's copy counts are saved before the switch, and the selection is reset so that
    // no row of the old list stays chosen.
    ResumeData(m_nMarket).Save();
    m_nMarket = market;
    m_pList->clear();
    m_nSelItem = -1;
    EnableEditing(false, false);
    RefreshList();
    m_pList->setFocus();
}

void CReportReprintDialog::OnBnClickedExit()
{
    ResumeData(m_nMarket).Save();
    // The copy counts are saved before the dialog ends with result 0.
    done(0);
}

void CReportReprintDialog::closeEvent(QCloseEvent* event)
{
    // Closing through the window also saves the copy counts.
    ResumeData(m_nMarket).Save();
    QDialog::closeEvent(event);
}

void CReportReprintDialog::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The default command only repaints: the dialog stays open.
        update();
        return;
    case Qt::Key_Escape:
        // Esc leaves without writing the copies.
        QDialog::reject();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

// The lookup is by object name, so it finds only controls whose name was set to their id: the
// list, status, market, copies, spin and the three buttons.
QWidget* CReportReprintDialog::GetDlgItem(int id) const { return findChild<QWidget*>(QString::number(id)); }
