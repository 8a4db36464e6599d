#pragma once
// What the controls read of the application's session: the expiry-date list, the two symbol
// lists used as lookup sources, the font table, and the instrument list of the local database.
// The session (application shell) fills these at start and logon; tests fill them directly.
// Keeping them behind this small class lets the controls library sit below the shell.
#include "controls/ControlNotify.h"

#include <QDate>
#include <QFont>
#include <QString>
#include <functional>
#include <vector>

class QComboBox;

class CKovaPlusDB;

namespace kz::controls {

// Month abbreviations of the string table (61244 to 61255).
const QString& MonthName(int month1to12);
// "DDMMMYYYY" with the day as two digits, e.g. 05JAN2011.
QString FormatExpiryText(const QDate& d);

class ControlSession {
public:
    // m_ExpiryDates: ascending expiry dates of the contracts.
    static std::vector<QDate>& ExpiryDates();
    // The two hidden symbol lists: 0 for instrument types below 51, 1 for the others.
    static void SetSymbolList(int which, QComboBox* combo);
    static QComboBox* SymbolList(int which);
    // Builds both symbol lists (hidden, sorted) from the security records of the local
    // database: capital-market symbols first, lending-market symbols (tokens from 150001)
    // second. Returns the database's result (0 done, -2 no securities).
    static int LoadSymbolListsFromDB(CKovaPlusDB* db);
    // The session's font table; the same index always yields the same font object.
    static void SetFont(int index, QFont* font);
    static QFont* Font(int index);

    // The instrument list of the security-selection dialogs: (name, code) in key order of the
    // instrument name, each name once. Returns the read's status (3 means "do not list").
    struct Instrument {
        QString name;
        int code = 0;
    };
    // Read through the installed InstrumentSource; 0 with an empty list without one.
    static int ReadMultipleInstrument(std::vector<Instrument>& out);
};

// Where the instrument list comes from (kz::Service<InstrumentSource>(): the program reads the
// local database, tests hand their own list).
class InstrumentSource {
public:
    virtual ~InstrumentSource() = default;
    virtual int Read(std::vector<ControlSession::Instrument>& out) = 0;
};

} // namespace kz::controls
