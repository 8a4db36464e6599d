#pragma once
// What a market watch asks of windows that other libraries own: the security descriptor, the
// order initiator's record, printing and the file dialogs. The program wires them at start-up; an
// empty hook means the other side is not there, and the command then does what the market
// watch does without it (nothing shown, the entries dropped, nothing printed).
#include "platform/KzTypes.h"

#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QMimeData;
class QWidget;

namespace mw {

// One security of a portfolio made from market watch rows.
struct MWPORTFDATA {
    i32 token = 0;
    QString marketTypeLetter;
    QString instrument;
    QString symbol;
    QString series;
    i32 settlementDate = -1;
    i32 strikePrice = -1;
    QString optionType;
    i16 caLevel = 0;
    QString name;
};

// What the current row gives an order: quantity and price of the opposite side, and the
// security's texts (not for a spread row, `security` false).
struct MWORDERFIELDS {
    QString quantity;
    QString price;
    bool security = false;
    QString marketTypeLetter;
    QString instrument;
    QString symbol;
    QString series;
    QString settlementDate;
};

} // namespace mw

struct MarketWatchHooks {
    // Shows the descriptor band of a token over `parent` at `band`; false when it cannot.
    std::function<bool(QWidget* parent, const QRect& band, u32 token, int market)> openSecurityDescriptor;
    // Hides the descriptor band a market watch showed, when one is shown.
    std::function<void()> hideSecurityDescriptor;
    // The order initiator's record: with `fields` null answers the record's side (1 buy, 2
    // sell); else writes the fields into it (mode 1 when they name a security).
    std::function<int(void* record, const mw::MWORDERFIELDS* fields)> fillOrderRecord;
    // Prints the lines (the first two are the title and the end line) in landscape.
    std::function<void(const QStringList& lines)> print;
    // The save-file dialog of the CSV export; an empty answer cancels.
    std::function<QString(QWidget* parent)> chooseExportFile;
    // The open-file dialog of the import; an empty answer cancels.
    std::function<QString(QWidget* parent)> chooseImportFile;
    // Where an export that could not be written puts its text.
    std::function<void(QMimeData* data)> toClipboard;

    QString ChooseExportFile(QWidget* parent) const;
    QString ChooseImportFile(QWidget* parent) const;
    void ToClipboard(QMimeData* data) const;

    static MarketWatchHooks& Get();
};
