#pragma once
// What a market watch hands to the windows of other libraries and asks of them: the records of
// a portfolio and of an order, and the security descriptor band (kz::SecurityDescriptors, which
// the program provides through kz::Service; without it "View Details" shows nothing).
#include "platform/KzTypes.h"

#include <QRect>
#include <QString>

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

namespace kz {

// The security descriptor band that "View Details" lays over a market watch's grid.
class SecurityDescriptors {
public:
    virtual ~SecurityDescriptors() = default;
    // Shows the band of a token over `parent` at `band`; false when it cannot.
    virtual bool Show(QWidget* parent, const QRect& band, u32 token, int market) = 0;
    // Hides the band a market watch showed, when one is shown.
    virtual void Hide() = 0;
};

} // namespace kz
