/*
 * A frameless popup calendar, opened under a CGEdit, for picking expiry dates from
 * ControlSession::ExpiryDates. Every accepted selection is formatted by OnSelect into m_strDate
 * and written into the owner's text. Keys reach PreTranslateKey both through the event filter on
 * the calendar and its children and through keyPressEvent. Left and Right step through the expiry
 * list, wrapping at its ends, while Tab, Return and Escape close the popup and post the key to the
 * owner. exec runs OnInitDialog first, and m_bReady keeps OnSelChange inert until a non-empty list
 * has been seen.
 */
#include "controls/CCalCtrlDlg.h"

#include "controls/CGEdit.h"
#include "controls/ControlSession.h"

#include <QCalendarWidget>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QVBoxLayout>

using namespace kz::controls;

CCalCtrlDlg::CCalCtrlDlg(CGEdit* owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
    , m_pOwner(owner)
{
    setObjectName("204");
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(1, 1, 1, 1);
    m_pCalendar = new QCalendarWidget(this);
    m_pCalendar->setObjectName("1127");
    lay->addWidget(m_pCalendar);
    // The filter also goes on the children that exist now, so arrow keys reach PreTranslateKey
    // before the calendar's own navigation uses them.
    m_pCalendar->installEventFilter(this);
    for (QWidget* w : m_pCalendar->findChildren<QWidget*>())
        w->installEventFilter(this);
    connect(m_pCalendar, &QCalendarWidget::selectionChanged, this, [this] { OnSelChange(m_pCalendar->selectedDate()); });
    connect(m_pCalendar, &QCalendarWidget::clicked, this, [this](const QDate& d) { OnSelChange(d); });
}

int CCalCtrlDlg::exec()
{
    OnInitDialog();
    return QDialog::exec();
}

int CCalCtrlDlg::OnInitDialog()
{
    const auto& dates = ControlSession::ExpiryDates();
    // With no dates, m_bReady stays unset, so later clicks change neither the date nor the owner's
    // text.
    if (dates.empty())
        return 0;
    m_bReady = 1;
    m_CurrentDate = dates.front();
    {
        // The blocker stops selectionChanged from calling OnSelChange during setup.
        QSignalBlocker b(m_pCalendar);
        m_pCalendar->setSelectedDate(m_CurrentDate);
    }
    OnSelect(m_CurrentDate);
    if (m_pOwner) {
        m_pOwner->setText(m_strDate);
        adjustSize();
        // Places the popup just below the owner's bottom-left corner, in global coordinates.
        move(m_pOwner->mapToGlobal(QPoint(0, m_pOwner->height())));
    }
    return 1;
}

void CCalCtrlDlg::OnSelChange(const QDate& d)
{
    if (!m_bReady || !d.isValid())
        return;
    m_CurrentDate = d;
    OnSelect(d);
    if (m_pOwner)
        m_pOwner->setText(m_strDate);
    // The calendar is reset only when it differs, and under a blocker, so selectionChanged does
    // not re-enter OnSelChange.
    if (m_pCalendar->selectedDate() != d) {
        QSignalBlocker b(m_pCalendar);
        m_pCalendar->setSelectedDate(d);
    }
}

void CCalCtrlDlg::OnSelect(const QDate& d)
{
    m_strDate = FormatExpiryText(d);
}

bool CCalCtrlDlg::PreTranslateKey(int key)
{
    auto postToOwner = [this](int k) {
        if (m_pOwner)
            QCoreApplication::postEvent(m_pOwner, new QKeyEvent(QEvent::KeyPress, k, Qt::NoModifier));
    };
    const auto& dates = ControlSession::ExpiryDates();
    switch (key) {
    case Qt::Key_Tab:
        // The Tab is posted, not sent, so the owner handles it after this handler returns and the
        // popup is already accepted.
        accept();
        if (m_pOwner)
            m_pOwner->setText(m_strDate);
        postToOwner(Qt::Key_Tab);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        postToOwner(Qt::Key_Return);
        accept();
        return true;
    case Qt::Key_Escape:
        postToOwner(Qt::Key_Escape);
        reject();
        return true;
    // Up closes the popup, keeps the date and sends nothing to the owner.
    case Qt::Key_Up:
        accept();
        return true;
    case Qt::Key_Left: {
        if (dates.empty())
            return true;
        QDate next;
        // Example with dates [A, B, C]: from B the step goes to A, and from A it wraps to C. If
        // the current date is not in the list, `next` stays invalid and nothing moves.
        if (m_CurrentDate == dates.front())
            next = dates.back();
        else
            for (int i = int(dates.size()) - 1; i >= 1; --i)
                if (dates[i] == m_CurrentDate) {
                    next = dates[i - 1];
                    break;
                }
        if (next.isValid())
            OnSelChange(next);
        // The calendar itself must not move the day as well: the step above is the move.
        return true;
    }
    case Qt::Key_Right: {
        if (dates.empty())
            return true;
        QDate next;
        // Mirror of Left: from the last date it wraps to the first.
        if (m_CurrentDate == dates.back())
            next = dates.front();
        else
            for (int i = 0; i + 1 < int(dates.size()); ++i)
                if (dates[i] == m_CurrentDate) {
                    next = dates[i + 1];
                    break;
                }
        if (next.isValid())
            OnSelChange(next);
        return true;
    }
    default: return false;
    }
}

bool CCalCtrlDlg::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::ShortcutOverride) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (e->type() == QEvent::ShortcutOverride) {
            const int key = k->key();
            if (key == Qt::Key_Tab || key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up)
                return false;
            return false;
        }
        // Returning true stops the calendar or child from handling the key itself.
        if (PreTranslateKey(k->key()))
            return true;
    }
    return QDialog::eventFilter(o, e);
}

// Handles keys sent to the dialog itself rather than to the calendar.
void CCalCtrlDlg::keyPressEvent(QKeyEvent* e)
{
    if (PreTranslateKey(e->key()))
        return;
    QDialog::keyPressEvent(e);
}
