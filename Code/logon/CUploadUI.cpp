/*
 * Builds and drives the upload-progress dialog. Each widget is tagged with its control id. The
 * Show... methods put a found, not-found or uploaded text on one master file's line, and the
 * uploaded ones also tick its box. StepProgress and ShowRecordsRead move the four-step bar and its
 * tooltip, and Check and Line hand widgets back by control id. A show made by the program resets
 * lines, bar, record count and boxes, so one dialog serves each run.
 */
#include "logon/CUploadUI.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Gives a widget its control id both as the "controlId" property and as an object name such as
// "ctl1132", so it can be found either way; returns the widget so creation and tagging fit in one
// expression.
template <class W>
W* Tag(W* w, int id)
{
    w->setProperty("controlId", id);
    w->setObjectName(QStringLiteral("ctl%1").arg(id));
    return w;
}

QCheckBox* MakeCheck(QWidget* parent, const QString& text, int id)
{
    auto* box = Tag(new QCheckBox(text, parent), id);
    // The boxes report what the run did; the user cannot tick them.
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Kept out of the tab order as well, so a box cannot be toggled from the keyboard either.
    box->setFocusPolicy(Qt::NoFocus);
    return box;
}

void ShowFound(QLabel* line, int code, const char* found, const char* notFound)
{
    // Only the two known codes change the line; any other code leaves its current text as it is.
    if (code == CUploadUI::kFileFound)
        line->setText(QString::fromLatin1(found));
    else if (code == CUploadUI::kFileNotFound)
        line->setText(QString::fromLatin1(notFound));
}

} // namespace

CUploadUI::CUploadUI(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Upload Process"));
    m_zoraParticipant = MakeCheck(this, QStringLiteral("ZORA Participant"), kZoraParticipantCheck);
    m_cmSecurity = MakeCheck(this, QStringLiteral("CM Security"), kCMSecurityCheck);
    m_zoraSecurity = MakeCheck(this, QStringLiteral("ZORA Security"), kZoraSecurityCheck);
    m_zoraParticipantLine = Tag(new QLabel(QStringLiteral("ZORA Participant"), this), kZoraParticipantLine);
    m_cmSecurityLine = Tag(new QLabel(QStringLiteral("CM Security"), this), kCMSecurityLine);
    m_zoraSecurityLine = Tag(new QLabel(QStringLiteral("ZORA Security"), this), kZoraSecurityLine);
    m_progress = Tag(new QProgressBar(this), kProgress);
    // Four steps in all; StepProgress stops at this maximum however often it is called.
    m_progress->setRange(0, 4);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_status = Tag(new QLabel(this), kStatus);
    m_ok = Tag(new QPushButton(QStringLiteral("OK"), this), kOk);
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* grid = new QGridLayout;
    // Rows run participant, ZORA security, CM security, which is not the order of the control ids.
    grid->addWidget(m_zoraParticipant, 0, 0);
    grid->addWidget(m_zoraParticipantLine, 0, 1);
    grid->addWidget(m_zoraSecurity, 1, 0);
    grid->addWidget(m_zoraSecurityLine, 1, 1);
    grid->addWidget(m_cmSecurity, 2, 0);
    grid->addWidget(m_cmSecurityLine, 2, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(m_progress);
    layout->addWidget(m_status);
    layout->addWidget(m_ok, 0, Qt::AlignHCenter);
}

CUploadUI::~CUploadUI() = default;

void CUploadUI::ShowZORAParticipantFound(int code)
{
    ShowFound(m_zoraParticipantLine, code, "ZOR Participant............File Found",
              " ZOR Participant.........File Not Found");
}

void CUploadUI::ShowZORASecurityFound(int code)
{
    ShowFound(m_zoraSecurityLine, code, "ZOR Security................File Found",
              "ZOR Security..............File Not Found");
}

void CUploadUI::ShowCMSecurityFound(int code)
{
    ShowFound(m_cmSecurityLine, code, "CM Security.................File Found",
              "CM Security..............File Not Found");
}

void CUploadUI::ShowZORAParticipantUploaded()
{
    m_zoraParticipant->setChecked(true);
    m_zoraParticipantLine->setText(QStringLiteral("ZOR Participant.............Uploaded"));
}

void CUploadUI::ShowZORASecurityUploaded()
{
    m_zoraSecurity->setChecked(true);
    m_zoraSecurityLine->setText(QStringLiteral("ZOR Security................Uploaded"));
}

void CUploadUI::ShowCMSecurityUploaded()
{
    m_cmSecurity->setChecked(true);
    m_cmSecurityLine->setText(QStringLiteral("CM Security.................Uploaded"));
}

void CUploadUI::ShowRecordsRead(int records)
{
    // Kept so that RecordsRead can report it; StepProgress and each showing set it back to 0 and
    // clear the tooltip.
    m_recordsRead = records;
    m_progress->setToolTip(QStringLiteral("%1 records read").arg(records));
}

void CUploadUI::CloseOK()
{
    accept();
}

void CUploadUI::SetStatusText(const QString& text)
{
    m_status->setText(text);
}

QString CUploadUI::StatusText() const
{
    return m_status->text();
}

void CUploadUI::StepProgress()
{
    // Clamped: with the range 0..4, a fifth call leaves the bar at 4 instead of passing its end.
    m_progress->setValue(std::min(m_progress->value() + 1, m_progress->maximum()));
    m_recordsRead = 0;
    m_progress->setToolTip(QString());
}

QCheckBox* CUploadUI::Check(int id) const
{
    // Unknown ids, kOk and kProgress among them, give nullptr, so callers must check the result.
    switch (id) {
    case kZoraParticipantCheck: return m_zoraParticipant;
    case kCMSecurityCheck: return m_cmSecurity;
    case kZoraSecurityCheck: return m_zoraSecurity;
    default: return nullptr;
    }
}

QLabel* CUploadUI::Line(int id) const
{
    switch (id) {
    case kZoraParticipantLine: return m_zoraParticipantLine;
    case kCMSecurityLine: return m_cmSecurityLine;
    case kZoraSecurityLine: return m_zoraSecurityLine;
    // Line also answers for the status label, which Check does not.
    case kStatus: return m_status;
    default: return nullptr;
    }
}

void CUploadUI::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, as when a minimized window is restored; only
    // shows made by the program reset the dialog, so a restored window keeps its progress.
    if (!event->spontaneous())
        OnShowWindow();
}

void CUploadUI::OnShowWindow()
{
    // Back to the captions set in the constructor, so the previous run's found or uploaded texts
    // do not linger.
    m_zoraSecurityLine->setText(QStringLiteral("ZORA Security"));
    m_zoraParticipantLine->setText(QStringLiteral("ZORA Participant"));
    m_cmSecurityLine->setText(QStringLiteral("CM Security"));
    m_progress->setValue(0);
    m_recordsRead = 0;
    m_progress->setToolTip(QString());
    m_zoraParticipant->setChecked(false);
    m_cmSecurity->setChecked(false);
    m_zoraSecurity->setChecked(false);
}
