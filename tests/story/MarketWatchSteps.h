#pragma once
// A lending security typed into a market watch row as a trader types it: the steps the stories
// share, so that every story meets the row edit the same way.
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

} // namespace story
