#pragma once
// What the order-window and inquiry stories do at the keyboard and read from the exchange, shared
// so that every story presses keys and decodes requests the same way.
#include "DemoExchange.h"
#include "MarketWatchSteps.h"
#include "OrderRequests.h"
#include "ScriptedUser.h"
#include "StoryWorld.h"
#include "core/WindowTypes.h"
#include "controls/CGEdit.h"
#include "orderentry/COrderWindow.h"
#include "session/CAppSession.h"
#include "shell/KeyDescription.h"

#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace story {

inline COrderWindow* FirstOrderWindow()
{
    return StoryWorld::TaskWindow<COrderWindow>(WindowType::OrderWindow);
}

// The order window's field with the cursor, -1 when none has it.
inline int FocusedField(COrderWindow* w)
{
    for (int f = 0; f < COrderWindow::kFieldCount; ++f)
        if (w->Edit(f) && w->Edit(f)->hasFocus())
            return f;
    return -1;
}

// Tabs forward, as a person does, until the field has the cursor (at most once round the form).
inline bool TabTo(ScriptedUser& user, COrderWindow* w, int field)
{
    for (int i = 0; i < COrderWindow::kFieldCount + 2 && FocusedField(w) != field; ++i)
        if (!user.PressAndLeave(Qt::Key_Tab, kStepMs))
            break;
    return FocusedField(w) == field;
}

// Selects an order window field's text and types over it, as a person does.
inline void TypeInto(ScriptedUser& user, COrderWindow* w, int field, const QString& text)
{
    w->Edit(field)->selectAll();
    user.Type(text);
}

// The demo's first lending contract typed into the order window: the lending instrument picked
// from the instrument list with the arrow keys, the symbol, the series and, where the window asks
// for it, the contract's settlement date.
inline void TypeLendingContract(ScriptedUser& user, COrderWindow* w, int stepMs = kStepMs)
{
    ASSERT_TRUE(TabTo(user, w, COrderWindow::fInstrument)) << "focus in field " << FocusedField(w);
    for (int i = 0; i < 6 && w->Text(COrderWindow::fInstrument) != QLatin1String("ZORINS"); ++i)
        user.Press(i < 3 ? Qt::Key_Down : Qt::Key_Up);
    ASSERT_EQ(w->Text(COrderWindow::fInstrument), "ZORINS");
    ASSERT_TRUE(TabTo(user, w, COrderWindow::fSymbol)) << "focus in field " << FocusedField(w);
    TypeInto(user, w, COrderWindow::fSymbol, QStringLiteral("ZDEMO00001"));
    user.Press(Qt::Key_Tab);
    ASSERT_TRUE(ScriptedUser::WaitUntil([&] { return FocusedField(w) == COrderWindow::fSeries; }, stepMs))
        << "focus in field " << FocusedField(w);
    TypeInto(user, w, COrderWindow::fSeries, QStringLiteral("SL"));
    if (w->IsFieldEnabled(COrderWindow::fExpiry)) {
        ASSERT_TRUE(TabTo(user, w, COrderWindow::fExpiry)) << "focus in field " << FocusedField(w);
        TypeInto(user, w, COrderWindow::fExpiry, kDemoSettlement);
    }
}

// Puts the cursor into a window's field and types its new text over the old one.
inline void TypeField(ScriptedUser& user, CMDIChildView* w, int field, const QString& text)
{
    auto* edit = qobject_cast<CGEdit*>(w->GetControl(field));
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    edit->selectAll();
    user.Press(Qt::Key_Backspace);
    user.Type(text);
}

// The right Ctrl key, the confirmation key: only its scan code tells it from the left one.
inline void PressRightCtrl(QWidget* target)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier, KzKeyDescription::kScanRightCtrl, 0, 0);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier, KzKeyDescription::kScanRightCtrl, 0, 0);
    QApplication::sendEvent(target, &release);
}

// The right Ctrl key pressed where the cursor is, else on the order window.
inline void PressRightCtrl()
{
    QWidget* target = QApplication::focusWidget();
    PressRightCtrl(target ? target : FirstOrderWindow());
}

// The order requests with codes from `first` to `last` the exchange received from the lending
// market, decoded; one that does not decode fails the test.
inline std::vector<testhost::orders::OrderRequest> OrderRequestsBetween(testhost::DemoExchange& exchange, int first, int last)
{
    std::vector<testhost::orders::OrderRequest> out;
    for (const auto& r : exchange.Host().Received(1)) {
        if (r.code < first || r.code > last)
            continue;
        testhost::orders::OrderRequest req;
        std::string problem;
        if (testhost::orders::DecodeOrderRequest(r.message.data(), r.message.size(), req, problem))
            out.push_back(req);
        else
            ADD_FAILURE() << "request " << r.code << ": " << problem;
    }
    return out;
}

} // namespace story
