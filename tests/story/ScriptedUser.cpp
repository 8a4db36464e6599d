/*
 * Acts as a scripted person at the screen during story tests. A 50 ms timer runs Look, which finds
 * visible message boxes and modal dialogs and records each newly seen one once as a Box, with the
 * answer from the first matching rule. Once the newest has been open for the reading time, Look
 * posts Answer for it. Answer runs the before-answer hook, then a dialog's handler (or rejects
 * it), or clicks the chosen button of a box. The key and wait helpers send real key clicks and
 * serve events meanwhile, and MenuPick polls the active popup every 20 ms and hands a shown menu
 * to its callback once.
 */
#include "ScriptedUser.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <memory>

namespace story {

namespace {

// Any name other than the four listed, including "OK" and an empty string, maps to Ok; for example
// "Retry" gives QMessageBox::Retry.
QMessageBox::StandardButton StandardOf(const QString& name)
{
    if (name == QLatin1String("Yes"))
        return QMessageBox::Yes;
    if (name == QLatin1String("No"))
        return QMessageBox::No;
    if (name == QLatin1String("Cancel"))
        return QMessageBox::Cancel;
    if (name == QLatin1String("Retry"))
        return QMessageBox::Retry;
    return QMessageBox::Ok;
}

// The window keys go to: the focused one, else the active one.
QWindow* KeyWindow()
{
    if (QWindow* w = QGuiApplication::focusWindow())
        return w;
    if (QWidget* w = QApplication::activeWindow())
        return w->windowHandle();
    // Nothing has the keyboard: a person clicks into the program's main window first.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->inherits("QMainWindow")) {
            // The result of the wait of up to one second is ignored, so the main window's handle
            // is returned even when activation did not take.
            w->activateWindow();
            // Whether it became active shows in the keys that follow; the user just goes on.
            (void)QTest::qWaitForWindowActive(w, 1000);
            return w->windowHandle();
        }
    return nullptr;
}

} // namespace

ScriptedUser::ScriptedUser(std::vector<Rule> rules, int readingMs) : m_Rules(std::move(rules)), m_nReadingMs(readingMs)
{
    m_Timer.setInterval(50);
    // A QTimer fires in whatever event loop runs on this thread, so Look keeps running inside
    // modal loops that the program opens.
    connect(&m_Timer, &QTimer::timeout, this, [this] { Look(); });
    m_Timer.start();
}

ScriptedUser::~ScriptedUser() = default;

void ScriptedUser::Type(const QString& text)
{
    for (const QChar c : text) {
        // The window is looked up again for each character, because a key may move the focus to
        // another window.
        if (QWindow* w = KeyWindow())
            QTest::keyClick(w, c.toLatin1());
        // The pause serves events between keys, so each key is handled before the next one
        // arrives.
        QTest::qWait(15);
    }
}

void ScriptedUser::Press(int key, Qt::KeyboardModifiers modifiers)
{
    if (QWindow* w = KeyWindow())
        QTest::keyClick(w, Qt::Key(key), modifiers);
    QTest::qWait(15);
}

bool ScriptedUser::WaitUntil(const std::function<bool()>& done, int timeoutMs)
{
    return QTest::qWaitFor(done, timeoutMs);
}

bool ScriptedUser::RunPosted(int rounds, int timeoutMs)
{
    for (int i = 0; i < rounds; ++i) {
        // Shared: a marker that has not run when the wait gives up still runs later.
        auto ran = std::make_shared<bool>(false);
        // A queued call runs behind the events posted before it, so once it has run, those events
        // have run too.
        QMetaObject::invokeMethod(qApp, [ran] { *ran = true; }, Qt::QueuedConnection);
        if (!WaitUntil([ran] { return *ran; }, timeoutMs))
            return false;
    }
    return true;
}

bool ScriptedUser::FocusOn(QWidget* widget, int timeoutMs)
{
    if (!widget)
        return false;
    QPointer<QWidget> target(widget);
    widget->window()->activateWindow();
    widget->setFocus(Qt::MouseFocusReason);
    return WaitUntil(
        [target] {
            QWidget* focus = QApplication::focusWidget();
            // The QPointer turns false if the widget is deleted, so a destroyed target counts as
            // never focused.
            return target && focus && (focus == target || target->isAncestorOf(focus));
        },
        timeoutMs);
}

bool ScriptedUser::PressAndLeave(int key, int timeoutMs, Qt::KeyboardModifiers modifiers)
{
    QPointer<QWidget> before(QApplication::focusWidget());
    Press(key, modifiers);
    // If nothing had focus before the press, any widget that takes focus counts as leaving.
    return WaitUntil([before] { return QApplication::focusWidget() != before.data(); }, timeoutMs);
}

MenuPick::MenuPick(std::function<void(QMenu*)> pick) : m_Pick(std::move(pick))
{
    m_Timer.setInterval(20);
    connect(&m_Timer, &QTimer::timeout, this, [this] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible() || m_bDone)
            return;
        // The flag is set and the timer stopped before pick runs, so a nested loop inside pick
        // cannot deliver the same menu a second time.
        m_bDone = true;
        m_Timer.stop();
        m_Pick(menu);
    });
    m_Timer.start();
}

MenuPick::~MenuPick()
{
    m_Timer.stop();
}

std::vector<QString> ScriptedUser::Unexpected() const
{
    std::vector<QString> texts;
    for (const Box& b : m_Boxes)
        if (b.answer.isEmpty())
            texts.push_back(b.text);
    return texts;
}

int ScriptedUser::CountBoxes(const QString& text) const
{
    // This is a substring match, so an empty text counts every box.
    return int(std::count_if(m_Boxes.begin(), m_Boxes.end(), [&](const Box& b) { return b.text.contains(text); }));
}

QString ScriptedUser::Transcript() const
{
    QString out;
    for (const Box& b : m_Boxes)
        out += QStringLiteral("[%1 open] \"%2\" -> %3\n").arg(b.stacked).arg(b.text, b.answer.isEmpty() ? QStringLiteral("(unexpected)") : b.answer);
    return out;
}

void ScriptedUser::Look()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Boxes and other modal dialogs on the screen now.
    std::vector<QWidget*> shown;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible())
            continue;
        if (qobject_cast<QMessageBox*>(w) || (qobject_cast<QDialog*>(w) && w->isModal()))
            shown.push_back(w);
    }
    // Entries whose widget is no longer shown are dropped, with widgets compared by pointer only.
    std::erase_if(m_Open, [&](const auto& open) { return std::find(shown.begin(), shown.end(), open.first) == shown.end(); });
    for (QWidget* w : shown) {
        if (std::any_of(m_Open.begin(), m_Open.end(), [&](const auto& open) { return open.first == w; }))
            continue;
        m_Open.emplace_back(w, now);
        Box box;
        if (auto* mb = qobject_cast<QMessageBox*>(w))
            box.text = mb->text();
        else
            box.text = w->windowTitle();
        box.caption = w->windowTitle();
        // The count includes the new box itself, so a box that appears over one already open
        // records 2.
        box.stacked = int(shown.size());
        for (const Rule& r : m_Rules)
            if (qobject_cast<QMessageBox*>(w) && box.text.contains(r.text)) {
                box.answer = r.button;
                break;
            }
        // A dialog the person knows what to do with is no surprise either.
        if (!qobject_cast<QMessageBox*>(w) && m_DialogActs.count(w->windowTitle()))
            box.answer = QStringLiteral("(handled)");
        m_nMostStacked = std::max(m_nMostStacked, box.stacked);
        m_Boxes.push_back(box);
        // The answer is stored on the widget, so Answer later uses the choice made when the box
        // first appeared.
        w->setProperty("kzStoryAnswer", box.answer);
    }
    // A person answers the box on top (the newest) once it has been read.
    if (m_Open.empty())
        return;
    // The newest box is the last one appended, and its reading time counts from when Look first
    // saw it.
    const auto& [top, since] = m_Open.back();
    // The marker stops a second Answer from being posted for the same box while the first is still
    // pending.
    if (now - since < m_nReadingMs || top->property("kzStoryAnswering").toBool())
        return;
    top->setProperty("kzStoryAnswering", true);
    // Clicked from its own event: the click may open the next modal loop, inside which this
    // timer must go on looking.
    QPointer<QWidget> target(top);
    QTimer::singleShot(0, this, [this, target] {
        if (target)
            Answer(target);
    });
}

void ScriptedUser::Answer(QWidget* widget)
{
    if (m_BeforeAnswer) {
        QPointer<QWidget> alive(widget);
        m_BeforeAnswer(widget);
        // The hook may close and delete the widget; if it does, there is nothing left to answer.
        if (!alive)
            return;
    }
    auto* box = qobject_cast<QMessageBox*>(widget);
    if (!box) {
        if (auto* dialog = qobject_cast<QDialog*>(widget)) {
            const auto act = m_DialogActs.find(dialog->windowTitle());
            if (act != m_DialogActs.end())
                act->second(dialog);
            else
                dialog->reject();
        }
        return;
    }
    QString answer = box->property("kzStoryAnswer").toString();
    if (answer.isEmpty())
        answer = m_strDefault;
    // If the named button is missing, the box's default button is clicked, or else its first
    // button; for example, a "Yes" rule on a box with only an OK button clicks OK.
    QAbstractButton* button = box->button(StandardOf(answer));
    if (!button)
        button = box->defaultButton() ? static_cast<QAbstractButton*>(box->defaultButton())
                                      : (box->buttons().isEmpty() ? nullptr : box->buttons().first());
    if (button)
        QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace story
