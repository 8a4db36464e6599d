#pragma once
// The person leaves through the sign-off bar: closes the frame, chooses "Permanent" and confirms.
// Every market logged on is logged off and the logon window comes back.
#include "ScriptedUser.h"
#include "StoryWorld.h"

#include "logon/CLogOffDlg.h"
#include "logon/CLogon.h"
#include "logon/CSignOff.h"
#include "session/CAppSession.h"
#include "settings/CAppRegistry.h"
#include "shell/CKOVAMain.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

namespace story {

// The bar runs its own modal loop, so the person's clicks come from a timer that runs inside it.
// With both markets logged on the "LOGOFF" dialog asks which to leave: the person selects every
// market of its list and presses OK.
// True once both markets are logged off, no market watch is left and the logon window is back
// with no modal window in front.
// `only`: the market (0 or 1) the person selects alone in the "LOGOFF" dialog; -1 selects every
// market of its list. True once the markets chosen are logged off: with one market chosen the
// other stays logged on and its desk stays; otherwise as above.
inline bool LogOffThroughTheSignOffBar(int stepMs, int only = -1)
{
    auto* frame = dynamic_cast<CKOVAMain*>(gApp.m_pMainFrame);
    if (!frame)
        return false;
    const auto button = [](int id) -> QPushButton* {
        CSignOff* bar = CSignOff::Current();
        auto* b = bar ? bar->findChild<QPushButton*>(QStringLiteral("SignOff%1").arg(id)) : nullptr;
        return b && b->isVisible() ? b : nullptr;
    };
    QTimer person;
    int step = 0;
    person.setInterval(100);
    QObject::connect(&person, &QTimer::timeout, [&] {
        const int id = step == 0 ? CSignOff::kPermanent : CSignOff::kEnter;
        // Each click from an event of its own: a click that opens the next modal loop must not
        // hold this timer's event, which that loop needs to go on firing.
        if (step < 2 && button(id)) {
            ++step;
            QTimer::singleShot(0, button(id), &QPushButton::click);
        } else if (auto* dialog = dynamic_cast<CLogOffDlg*>(QApplication::activeModalWidget()); dialog && !dialog->property("kzStoryChosen").toBool()) {
            dialog->setProperty("kzStoryChosen", true);
            if (auto* list = dialog->findChild<QListWidget*>()) {
                if (only < 0) {
                    list->selectAll();
                } else {
                    list->clearSelection();
                    const QString name = CAppRegistry::MarketName(only);
                    for (int row = 0; row < list->count(); ++row)
                        if (list->item(row)->text().section(QStringLiteral(" - "), 0, 0) == name)
                            list->item(row)->setSelected(true);
                }
            }
            QTimer::singleShot(0, dialog->OkButton(), &QPushButton::click);
        }
    });
    // The person closes the frame once the logon window has made way for the session (closed
    // while it is in front, the frame only goes back to the session), no box of the logon is
    // still in front of it and no message download runs (the frame takes no close then).
    if (!ScriptedUser::WaitUntil(
            [] { return (!StoryWorld::LogonWindow() || !StoryWorld::LogonWindow()->isVisible()) && StoryWorld::FrameTakesKeys(); },
            stepMs))
        return false;
    person.start();
    QTimer::singleShot(0, frame, [frame] { frame->close(); });
    if (only >= 0)
        return ScriptedUser::WaitUntil(
            [&] {
                return step > 0 && !StoryWorld::LoggedOn(only) && StoryWorld::LoggedOn(1 - only) &&
                       StoryWorld::FirstMarketWatch() && !QApplication::activeModalWidget() && !CSignOff::Current();
            },
            stepMs);
    return ScriptedUser::WaitUntil(
        [&] {
            CLogon* logon = StoryWorld::LogonWindow();
            return step > 0 && !StoryWorld::LoggedOn(0) && !StoryWorld::LoggedOn(1) && !StoryWorld::FirstMarketWatch() &&
                   logon && logon->isVisible() && !QApplication::activeModalWidget();
        },
        stepMs);
}

} // namespace story
