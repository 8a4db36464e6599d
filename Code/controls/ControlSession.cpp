/*
 * Keeps process-wide control state in one function-local static: expiry dates, two symbol lookup
 * combo boxes, and fonts by index. LoadSymbolListsFromDB refills both lists from the database,
 * creating any list that was never set.
 */
#include "controls/ControlSession.h"

#include "localdb/CKovaPlusDB.h"
#include "platform/KzServices.h"

#include <QComboBox>
#include <QPointer>
#include <map>

namespace kz::controls {

namespace {
struct State {
    std::vector<QDate> expiry;
    QPointer<QComboBox> symbols[2];
    std::map<int, QFont*> fonts;
};
State& S()
{
    static State s;
    return s;
}
} // namespace

const QString& MonthName(int m)
{
    static const QString names[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                      "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    static const QString none;
    // Months outside 1 to 12 give a reference to an empty string.
    return (m >= 1 && m <= 12) ? names[m - 1] : none;
}

QString FormatExpiryText(const QDate& d)
{
    if (!d.isValid())
        return QString();
    // The day is padded to two digits. Example: day 5 of month 3 gives "05MAR" followed by the
    // year's digits.
    QString day = d.day() < 10 ? QString("0%1").arg(d.day()) : QString::number(d.day());
    return day + MonthName(d.month()) + QString::number(d.year());
}

std::vector<QDate>& ControlSession::ExpiryDates() { return S().expiry; }
void ControlSession::SetSymbolList(int which, QComboBox* c)
{
    // Other indexes are ignored here and give nullptr from SymbolList.
    if (which == 0 || which == 1)
        S().symbols[which] = c;
}
QComboBox* ControlSession::SymbolList(int which) { return (which == 0 || which == 1) ? S().symbols[which].data() : nullptr; }
int ControlSession::LoadSymbolListsFromDB(CKovaPlusDB* db)
{
    if (!db)
        return -2;
    LdbTextMap cm, lending;
    // List 0 is filled from cm and list 1 from lending. Both are refilled whatever
    // PrepareSearchData returns, and its result is what the caller gets; -2 means only a null
    // database.
    const int r = db->PrepareSearchData(cm, lending, 150001);
    for (int which = 0; which < 2; ++which) {
        QComboBox* c = S().symbols[which];
        if (!c) {
            // Hidden lookup lists that live as long as the program.
            c = new QComboBox;
            c->setObjectName(which == 0 ? "SymbolListCM" : "SymbolListZORA");
            S().symbols[which] = c;
        }
        c->clear();
        const LdbTextMap& m = which == 0 ? cm : lending;
        for (const auto& kv : m) // the map keeps the symbols sorted
            c->addItem(QString::fromLatin1(kv.first.c_str()));
    }
    return r;
}

// Only the pointer is kept, and a later call with the same index replaces it.
void ControlSession::SetFont(int index, QFont* f) { S().fonts[index] = f; }
QFont* ControlSession::Font(int index)
{
    auto it = S().fonts.find(index);
    return it == S().fonts.end() ? nullptr : it->second;
}
int ControlSession::ReadMultipleInstrument(std::vector<Instrument>& out)
{
    // Gives 0 when no InstrumentSource service is available, otherwise the source's Read result.
    InstrumentSource* source = kz::Service<InstrumentSource>();
    return source ? source->Read(out) : 0;
}

} // namespace kz::controls
