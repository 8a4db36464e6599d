#pragma once
// A security typed into a market watch row as a trader types it, and the cursor moved over the
// rows: the steps the stories share, so that every story meets the row edit the same way.
#include "ScriptedUser.h"
#include "StoryWorld.h"

#include "controls/CGEdit.h"
#include "controls/CGridCtrl.h"
#include "marketwatch/CMarketWatch.h"

#include <QStringList>

namespace story {

// The demo exchange's lending contracts all settle on this date.
inline const QString kDemoSettlement = QStringLiteral("25DEC2027");

// The row's cells and editors, for failure messages.
inline std::string DescribeRow(CMarketWatch* watch, int row)
{
    QStringList cells;
    for (int c = mw::col::Mkt; c <= mw::col::UpdateIndicator; ++c)
        cells << watch->GetGrid()->GetCellText(row, c) + QLatin1Char('/') +
                     (watch->Editor(c) ? watch->Editor(c)->text() : QString());
    return cells.join(QLatin1Char(' ')).toStdString();
}

// F4 on the watch, then the instrument when the edit starts there, the symbol, the series and,
// when the row asks for it (instruments of the lending market), the settlement date; Enter.
// True once the row edit has taken the keys (the caller waits for the row it expects).
inline bool TypeLendingRow(StoryWorld& world, CMarketWatch* watch, const QString& symbol, const QString& series,
                           int stepMs)
{
    watch->setFocus();
    world.User().Press(Qt::Key_F4);
    if (!ScriptedUser::WaitUntil([&] { return watch->GetGrid()->IsEditingRow(); }, stepMs))
        return false;
    if (watch->Editor(mw::col::Instrument)->hasFocus()) {
        world.User().Type(QStringLiteral("ZORINS"));
        world.User().Press(Qt::Key_Tab);
    }
    world.User().Type(symbol);
    world.User().Press(Qt::Key_Tab);
    world.User().Type(series);
    CGEdit* date = watch->Editor(mw::col::SettlementDate);
    if (date && date->isEnabled()) {
        world.User().Press(Qt::Key_Tab);
        world.User().Type(kDemoSettlement);
    }
    world.User().Press(Qt::Key_Return);
    return true;
}

// The row of the watch that shows `token`, -1 when none does.
inline int RowOf(CMarketWatch* watch, uint32_t token)
{
    for (int row = 0; row < watch->GetGrid()->GetRowCount(); ++row)
        if (watch->GetRowToken(row) == token)
            return row;
    return -1;
}

// The row of the watch whose symbol cell reads `symbol`, -1 when none does.
inline int RowOfSymbol(CMarketWatch* watch, const QString& symbol)
{
    for (int row = 0; row < watch->GetGrid()->GetRowCount(); ++row)
        if (watch->GetRowToken(row) != 0 && watch->GetGrid()->GetCellText(row, mw::col::Symbol) == symbol)
            return row;
    return -1;
}

// The arrow keys on the watch until `row` is current, as a person moves the cursor.
inline bool ArrowTo(StoryWorld& world, CMarketWatch* watch, int row)
{
    ScriptedUser::FocusOn(watch, kStepMs);
    for (int i = 0; i < 8 && watch->GetGrid()->GetCurrentRow() != row; ++i) {
        const int before = watch->GetGrid()->GetCurrentRow();
        world.User().Press(before > row ? Qt::Key_Up : Qt::Key_Down);
        // Each arrow moves the cursor a row; one that does not is a fault the caller reports.
        if (!ScriptedUser::WaitUntil([&] { return watch->GetGrid()->GetCurrentRow() != before; }, kStepMs))
            break;
    }
    return watch->GetGrid()->GetCurrentRow() == row;
}

// TypeLendingRow, then the wait until a row of the watch shows the security: that row, -1 when
// the row edit took no keys or no row came to show it.
inline int EnterLendingRow(StoryWorld& world, CMarketWatch* watch, const QString& symbol, int stepMs = kStepMs)
{
    if (!TypeLendingRow(world, watch, symbol, QStringLiteral("SL"), stepMs))
        return -1;
    ScriptedUser::WaitUntil([&] { return RowOfSymbol(watch, symbol) >= 0; }, stepMs);
    return RowOfSymbol(watch, symbol);
}

// F4 and the capital market's DEMO00001 as a newcomer types it: instrument, symbol, series,
// Enter. True once the row edit has taken the keys.
inline bool TypeEquityRow(StoryWorld& world, CMarketWatch* watch, int stepMs = kStepMs)
{
    watch->setFocus();
    world.User().Press(Qt::Key_F4);
    if (!ScriptedUser::WaitUntil([&] { return watch->GetGrid()->IsEditingRow(); }, stepMs))
        return false;
    if (!watch->Editor(mw::col::Instrument)->hasFocus())
        watch->Editor(mw::col::Instrument)->setFocus();
    watch->Editor(mw::col::Instrument)->selectAll();
    world.User().Type(QStringLiteral("EQUITY"));
    world.User().Press(Qt::Key_Tab);
    world.User().Type(QStringLiteral("DEMO00001"));
    world.User().Press(Qt::Key_Tab);
    world.User().Type(QStringLiteral("EQ"));
    world.User().Press(Qt::Key_Return);
    return true;
}

} // namespace story
