/*
 * Builds the Ticker Selection dialog and the static steps behind it. The constructor creates,
 * places and connects the controls, then opens on the "ALL" instrument with an empty list.
 * SearchAll, Search and FillFromPortfolio each fill m_rows and the table through ShowRows, giving
 * every row its held flag word and market letter, while the table's row selection records what the
 * user picks. Save copies that selection back into m_rows, and SaveSelections then sets or clears
 * one market bit in each security's word and writes it. A new instrument or an edited search field
 * empties the list and disables Select All, Clear All and Save until the next listing.
 */
#include "tickers/CTickerSelector.h"

#include "tickers/CGTicker.h"
#include "tickers/TickerRecord.h"
#include "core/CommandIds.h"
#include "core/UtilTime.h"
#include "localdb/UtilVocab.h"
#include "localdb/CKovaPlusDB.h"
#include "localdb/ldb_records.h"
#include "localdb/ldb_records_master.h"
#include "platform/KzMessageBoxUi.h"
#include "session/CAppSession.h"
#include "shell/CAppCommands.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <cmath>
#include <cstring>

namespace {
constexpr int16_t kSelectorCommonDb = -1;
// The instrument entry "ALL" (every security, no search fields).
constexpr int kAllInstruments = -32768;
// Pixel widths of the eight table columns, in header order (Mkt 15 ... Name 190).
constexpr int kColumns = 8;
constexpr int kColumnWidth[kColumns] = {15, 60, 90, 30, 80, 55, 40, 190};

// Reads a fixed-width record field that may lack a terminator: strnlen stops at `width`, and
// trimming drops the padding, so a 10-byte "ABC" followed by seven spaces becomes "ABC".
QString FieldText(const char* field, size_t width)
{
    return QString::fromLatin1(field, int(strnlen(field, width))).trimmed();
}
} // namespace

uint16_t CTickerSelector::MarketBitOfIndex(int marketIndex)
{
    // Indexed like the market combo: NORMAL 0 gives 4, ODDLOT 1 gives 2, RETDEBT 2 gives 1,
    // AUCTION 3 gives 8; any other index gives 0.
    static const uint16_t bits[4] = {4, 2, 1, 8};
    return marketIndex >= 0 && marketIndex < 4 ? bits[marketIndex] : 0;
}

uint16_t CTickerSelector::MarketBitOfLetter(char letter)
{
    // The same bits by row letter; a blank portfolio letter, or any other letter, gives 0, and a
    // zero bit can neither select nor change a word.
    switch (letter) {
    case 'N': return 4;
    case 'O': return 2;
    case 'D': return 1;
    case 'A': return 8;
    default: return 0;
    }
}

// Builds one row per security, with the market's letter and the selected state read from that
// market's bit of the security's held word.
std::vector<CTickerSelector::Row> CTickerSelector::ListAll(const std::vector<ldb_security_info>& securities, int marketIndex)
{
    static const char letters[4] = {'N', 'O', 'D', 'A'};
    std::vector<Row> rows;
    const uint16_t bit = MarketBitOfIndex(marketIndex);
    for (const ldb_security_info& s : securities) {
        // Only the normal market (index 0) lists the upper-range tokens.
        if (marketIndex != 0 && UtilVocab::IsUpperRangeToken(s.token))
            continue;
        Row r;
        r.token = uint32_t(s.token);
        r.flags = s.ticker_selection;
        // The index is masked to 0..3 here, but the bit comes from MarketBitOfIndex, so an index
        // outside 0..3 yields rows that are never selected.
        r.letter = letters[marketIndex & 3];
        r.selected = (r.flags & bit) != 0;
        rows.push_back(r);
    }
    return rows;
}

// Rows are written in order, and each row's flags keep the word just written, so a second save
// from the same list starts from it.
void CTickerSelector::SaveSelections(CKovaPlusDB* db, std::vector<Row>& rows, uint16_t marketBit, bool portfolioMode)
{
    // Without a database nothing is written and the tickers are not told to forget their
    // selections.
    if (!db)
        return;
    for (Row& r : rows) {
        uint16_t word = r.flags;
        uint16_t bit = marketBit;
        // Portfolio rows can belong to different market types, so the word is reread from the
        // database rather than taken from the row, and the bit comes from the row's letter.
        if (portfolioMode) {
            word = uint16_t(db->GetTickerSelection(int32_t(r.token)));
            bit = MarketBitOfLetter(r.letter);
        }
        // Example: a word of 6 (normal 4 plus odd lot 2) with bit 4 becomes 2 when cleared, and
        // stays 6 when selected.
        word = r.selected ? uint16_t(word | bit) : uint16_t(word & ~bit);
        r.flags = word;
        SecurityTickerItem item{r.token, word};
        // The record goes to WriteSecInfo as raw bytes, so the item is copied byte for byte into a
        // buffer of its exact size.
        unsigned char bytes[sizeof item];
        std::memcpy(bytes, &item, sizeof item);
        // A failed write is not reported; the other rows are still written.
        db->WriteSecInfo(r.token, nullptr, bytes);
    }
    // The tickers keep each security's selection: they take the new one from the next trade on.
    CGTicker::ForgetSecurities();
}

// The widgets must exist before they are laid out and connected; SetInstrument(0) then sets up the
// fields for "ALL" and EnableListButtons(false) keeps the list buttons off until a listing.
CTickerSelector::CTickerSelector(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Ticker Selection"));
    CreateFields();
    LayOutForm();
    ConnectFields();
    SetInstrument(0);
    EnableListButtons(false);
}

void CTickerSelector::CreateFields()
{
    m_market = new QComboBox(this);
    m_market->addItems({QStringLiteral("NORMAL"), QStringLiteral("ODDLOT"), QStringLiteral("RETDEBT"), QStringLiteral("AUCTION")});
    m_instrument = new QComboBox(this);
    // The item data holds the instrument id that InstrumentCode reads; "ALL" carries
    // kAllInstruments.
    m_instrument->addItem(QStringLiteral("ALL"), kAllInstruments);
    if (CKovaPlusDB* db = GetKovaPlusDB()) {
        LdbList<ldb_instrument_info> instruments;
        // A failed read leaves "ALL" as the only instrument.
        if (db->ReadMultipleInstrument(instruments) == 0)
            for (const auto& i : instruments)
                m_instrument->addItem(FieldText(i->instrument_name, sizeof i->instrument_name), int(i->instrument_id));
    }
    m_symbol = new QLineEdit(this);
    m_symbol->setMaxLength(10);
    m_series = new QLineEdit(this);
    m_series->setMaxLength(2);
    m_expiry = new QLineEdit(this);
    m_expiry->setMaxLength(11);
    m_strike = new QLineEdit(this);
    m_strike->setMaxLength(10);
    // Up to seven whole digits and two decimals, which makes the length limit of 10 (7 + point +
    // 2).
    m_strike->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,7}(\\.[0-9]{0,2})?")), m_strike));
    m_option = new QComboBox(this);
    m_search = new QPushButton(QStringLiteral("&Search"), this);
    m_portfolio = new QComboBox(this);
    // The blank first item is index 0, which the connection below ignores, so only a real
    // portfolio name triggers a fill.
    m_portfolio->addItem(QString());
    if (CKovaPlusDB* db = GetKovaPlusDB()) {
        std::vector<std::string> names;
        // Only the portfolios of the session's current market are offered.
        if (db->ReadMultiplePortfName(nullptr, names, int16_t(gApp.m_nCurrentMarket)) == 0)
            for (const std::string& n : names)
                m_portfolio->addItem(QString::fromStdString(n));
    }
    m_list = new QTableWidget(0, kColumns, this);
    m_list->setHorizontalHeaderLabels({QStringLiteral("Mkt"), QStringLiteral("Instru"), QStringLiteral("Symbol"), QStringLiteral("Ser"),
                                       QStringLiteral("Expiry"), QStringLiteral("Strike"), QStringLiteral("Opt "), QStringLiteral("Name")});
    for (int c = 0; c < kColumns; ++c)
        m_list->setColumnWidth(c, kColumnWidth[c]);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Clicks add or remove rows without dropping the others; this selection is what Save reads
    // through SyncSelectionFromList.
    m_list->setSelectionMode(QAbstractItemView::MultiSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->verticalHeader()->hide();
    m_selectAll = new QPushButton(QStringLiteral("S&elect All"), this);
    m_clearAll = new QPushButton(QStringLiteral("&Clear All"), this);
    m_save = new QPushButton(QStringLiteral("S&ave"), this);
    m_save->setDefault(true);
    m_status = new QLabel(this);
}

void CTickerSelector::LayOutForm()
{
    auto* exit = new QPushButton(QStringLiteral("E&xit"), this);
    // Exit closes the dialog without saving.
    connect(exit, &QPushButton::clicked, this, &QDialog::reject);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Market"), this), 0, 0);
    grid->addWidget(m_market, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Instrument"), this), 0, 2);
    grid->addWidget(m_instrument, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Symbol"), this), 1, 0);
    grid->addWidget(m_symbol, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Series"), this), 1, 2);
    grid->addWidget(m_series, 1, 3);
    grid->addWidget(m_search, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Settlement Date"), this), 2, 0);
    grid->addWidget(m_expiry, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Strike Price"), this), 2, 2);
    grid->addWidget(m_strike, 2, 3);
    grid->addWidget(new QLabel(QStringLiteral("Option Type"), this), 3, 0);
    grid->addWidget(m_option, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Portfolio Name"), this), 4, 0);
    grid->addWidget(m_portfolio, 4, 1);
    grid->addWidget(m_list, 5, 0, 1, 5);
    grid->addWidget(m_selectAll, 6, 0);
    grid->addWidget(m_clearAll, 6, 1);
    grid->addWidget(m_save, 6, 2);
    grid->addWidget(exit, 6, 3);
    grid->addWidget(m_status, 7, 0, 1, 5);
}

void CTickerSelector::ConnectFields()
{
    // A change of market, whether by the user or by code, empties the list through SetMarketIndex.
    connect(m_market, &QComboBox::currentIndexChanged, this, [this](int i) { SetMarketIndex(i); });
    connect(m_search, &QPushButton::clicked, this, [this] { Search(); });
    connect(m_selectAll, &QPushButton::clicked, this, [this] { SetAllSelections(true); });
    connect(m_clearAll, &QPushButton::clicked, this, [this] { SetAllSelections(false); });
    connect(m_save, &QPushButton::clicked, this, [this] { Save(); });
    // Index 0 is the blank item, so returning to it leaves the current list as it is.
    connect(m_portfolio, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i > 0)
            FillFromPortfolio(m_portfolio->currentText());
    });
    // textEdited fires only for typing, so the clear() calls inside SetInstrument do not reach
    // this handler.
    for (QLineEdit* e : {m_symbol, m_series, m_expiry, m_strike})
        connect(e, &QLineEdit::textEdited, this, [this] {
            // A new search is needed before a save.
            EmptyList();
            EnableListButtons(false);
        });
    // activated fires only for a user choice; SetInstrument also blocks signals when it sets the
    // index itself.
    connect(m_instrument, &QComboBox::activated, this, [this](int i) { SetInstrument(i); });
}

CTickerSelector::~CTickerSelector() = default;

QString CTickerSelector::Status() const { return m_status->text(); }

void CTickerSelector::EnableListButtons(bool enable)
{
    m_selectAll->setEnabled(enable);
    m_clearAll->setEnabled(enable);
    m_save->setEnabled(enable);
}

void CTickerSelector::EmptyList()
{
    m_rows.clear();
    m_list->setRowCount(0);
}

int CTickerSelector::InstrumentCode() const
{
    const QVariant code = m_instrument->currentData();
    // With no current item the code falls back to "ALL".
    return code.isValid() ? code.toInt() : kAllInstruments;
}

void CTickerSelector::SetInstrument(int index)
{
    // Blocking signals keeps setCurrentIndex from firing the combo's signals while this method is
    // already running.
    if (m_instrument->currentIndex() != index) {
        const QSignalBlocker b(m_instrument);
        m_instrument->setCurrentIndex(index);
    }
    const int code = InstrumentCode();
    // kAllInstruments is negative, so "ALL" enables neither the search fields nor the strike.
    const bool any = code != kAllInstruments;
    for (QLineEdit* e : {m_symbol, m_series, m_expiry, m_strike})
        e->clear();
    m_symbol->setEnabled(any);
    m_series->setEnabled(any);
    // Example: instrument code 60 opens symbol, series and expiry but not strike or option type;
    // code 1001 and above opens all of them.
    m_expiry->setEnabled(any && code >= 51);
    const bool option = any && code >= 1001;
    m_strike->setEnabled(option);
    m_option->setEnabled(option);
    // The option list is emptied first, so repeated calls never duplicate its five entries.
    m_option->clear();
    if (option)
        m_option->addItems({QStringLiteral("ALL"), QStringLiteral("CA"), QStringLiteral("CE"), QStringLiteral("PA"),
                            QStringLiteral("PE")});
    m_portfolioMode = false;
    EmptyList();
    m_search->setEnabled(true);
    EnableListButtons(false);
    m_status->clear();
}

void CTickerSelector::SetMarketIndex(int index)
{
    // The index is clamped so the bit always exists: 7 becomes 3 (auction, bit 8), -1 becomes 0
    // (normal, bit 4).
    m_marketIndex = std::clamp(index, 0, 3);
    m_marketBit = MarketBitOfIndex(m_marketIndex);
    m_portfolioMode = false;
    m_rows.clear();
    m_list->setRowCount(0);
    m_status->clear();
    // After clamping, the combo is synced under a signal blocker so the shown market matches
    // m_marketIndex without calling this method again.
    if (m_market->currentIndex() != m_marketIndex) {
        const QSignalBlocker b(m_market);
        m_market->setCurrentIndex(m_marketIndex);
    }
}

void CTickerSelector::ShowRows(const std::vector<Row>& rows, const std::vector<ldb_security_info>& securities)
{
    m_rows = rows;
    // Dropping every row first discards the old items before the new row count is set.
    m_list->setRowCount(0);
    m_list->setRowCount(int(rows.size()));
    m_list->clearSelection();
    for (int i = 0; i < int(rows.size()); ++i) {
        const ldb_security_info* sec = nullptr;
        // Each row looks up its security by token through the whole list, keeping the last match;
        // a row without a match shows only its letter.
        for (const auto& s : securities)
            if (uint32_t(s.token) == rows[size_t(i)].token)
                sec = &s;
        const QString series = sec ? FieldText(sec->series, sizeof sec->series) : QString();
        const QString option = sec ? FieldText(sec->option_type, sizeof sec->option_type) : QString();
        QString expiry;
        if (sec && sec->expiry_date > 0) {
            char date[32] = {};
            char time[32] = {};
            UtilTime::FormatHostDateTime(u32(sec->expiry_date), date, time);
            expiry = QString::fromLatin1(date);
        }
        // Strikes are held in hundredths: 12345 shows as "123.45", and -1 (no strike) shows empty.
        const QString strike = sec && sec->strike_price != -1 ? QString::number(sec->strike_price / 100.0, 'f', 2) : QString();
        // The letter is trimmed so a blank portfolio letter shows as an empty cell; a series or
        // option type of "XX" is shown empty too.
        const QString texts[kColumns] = {QString(QChar(rows[size_t(i)].letter)).trimmed(),
                                         sec ? FieldText(sec->instrument_name, sizeof sec->instrument_name) : QString(),
                                         sec ? FieldText(sec->symbol, sizeof sec->symbol) : QString(),
                                         series == QStringLiteral("XX") ? QString() : series,
                                         expiry,
                                         strike,
                                         option == QStringLiteral("XX") ? QString() : option,
                                         sec ? FieldText(sec->company_name, sizeof sec->company_name) : QString()};
        for (int c = 0; c < kColumns; ++c)
            m_list->setItem(i, c, new QTableWidgetItem(texts[c]));
        // The selection was cleared above, so only rows whose held word has the bit end up
        // selected.
        if (rows[size_t(i)].selected)
            m_list->selectRow(i);
    }
    // The list buttons stay off for an empty listing, so Save cannot be pressed with no rows.
    m_status->setText(rows.empty() ? QStringLiteral("No records found.") : QString());
    EnableListButtons(!rows.empty());
}

void CTickerSelector::SearchAll()
{
    m_portfolioMode = false;
    m_status->setText(QStringLiteral("   Please Wait  ..."));
    std::vector<ldb_security_info> all;
    if (CKovaPlusDB* db = GetKovaPlusDB()) {
        LdbList<ldb_security_info> found;
        // An all-empty key asks for every security; a failed read gives an empty list and "No
        // records found."
        if (db->GetMultipleSecurity(ldb_security_key{}, found) == 0)
            for (const auto& s : found)
                all.push_back(*s);
    }
    // Rows are filtered by market in ListAll, but the full list is passed so every row finds its
    // security's fields.
    ShowRows(ListAll(all, m_marketIndex), all);
}

void CTickerSelector::Search()
{
    // The choice is made by the combo's text; "ALL" goes to the unfiltered listing.
    if (m_instrument->currentText() == QStringLiteral("ALL")) {
        SearchAll();
        return;
    }
    m_portfolioMode = false;
    m_status->clear();
    const int code = InstrumentCode();
    ldb_security_key key{};
    // The key is zero-initialised and at most size-1 bytes are copied, so the name stays
    // terminated even when truncated.
    std::strncpy(key.instrument_name, m_instrument->currentText().toLatin1().constData(), sizeof key.instrument_name - 1);
    // The database takes 0 as any expiry or strike; equities carry neither (-1).
    key.expiry_date = 0;
    key.strike_price = 0;
    if (code >= 0) {
        std::strncpy(key.symbol, m_symbol->text().trimmed().toUpper().toLatin1().constData(), sizeof key.symbol - 1);
        std::strncpy(key.series, m_series->text().trimmed().toUpper().toLatin1().constData(), sizeof key.series - 1);
        if (m_option->isEnabled())
            std::strncpy(key.option_type, m_option->currentText().toLatin1().constData(), sizeof key.option_type - 1);
        // Codes up to 50 carry neither expiry nor strike, so both go as -1 to match those
        // securities.
        if (code <= 50) {
            key.expiry_date = -1;
            key.strike_price = -1;
        } else {
            const QString typed = m_expiry->text().trimmed();
            if (!typed.isEmpty()) {
                char date[32] = {};
                // A date that cannot be normalised stops the search, leaving an empty list and the
                // message instead of results.
                if (!UtilTime::NormaliseDateText(typed.toLatin1().constData(), date, 0)) {
                    EmptyList();
                    EnableListButtons(false);
                    m_status->setText(QStringLiteral("Invalid Expiry date"));
                    return;
                }
                uint16_t d[3] = {};
                uint16_t t[3] = {};
                key.expiry_date = int32_t(UtilTime::ParseHostDateTime(d, date, t, nullptr));
            }
            // The strike typed for an option narrows the search as the expiry does.
            if (m_strike->isEnabled() && !m_strike->text().trimmed().isEmpty())
                key.strike_price = int32_t(std::llround(m_strike->text().toDouble() * 100.0));
        }
    }
    std::vector<ldb_security_info> found;
    if (CKovaPlusDB* db = GetKovaPlusDB()) {
        LdbList<ldb_security_info> list;
        // A failed lookup leaves `found` empty, which shows "No records found."
        if (db->GetMultipleSecBySelection(key, list) == 0)
            for (const auto& s : list)
                found.push_back(*s);
    }
    // Every security found is listed with the chosen market's letter, whatever its token.
    static const char letters[4] = {'N', 'O', 'D', 'A'};
    // m_marketIndex is already clamped to 0..3, so the letter lookup stays in range.
    std::vector<Row> rows;
    for (const auto& s : found)
        rows.push_back({uint32_t(s.token), s.ticker_selection, letters[m_marketIndex],
                        (s.ticker_selection & m_marketBit) != 0});
    ShowRows(rows, found);
}

void CTickerSelector::FillFromPortfolio(const QString& name)
{
    // Portfolio mode is set before the lookup so a later Select All or Save takes each row's own
    // letter bit even if the list stays empty.
    m_portfolioMode = true;
    m_rows.clear();
    m_list->setRowCount(0);
    CKovaPlusDB* db = GetKovaPlusDB();
    if (!db)
        return;
    const QByteArray n = name.toLatin1();
    ldb_portf_info head{};
    const int16_t market = int16_t(gApp.m_nCurrentMarket);
    // A nonzero result means the portfolio is not found: the list shows "No records found." with
    // its buttons off.
    if (db->PortfolioExists(n.constData(), &head, market) != 0) {
        ShowRows({}, {});
        return;
    }
    char name12[12] = {};
    // The lookup takes the name cut to 11 characters and zero-terminated.
    std::strncpy(name12, n.constData(), sizeof name12 - 1);
    LdbList<ldb_security_info> securities;
    LdbList<ldb_portf_info> entries;
    // The call's result is not checked; the lists it leaves are used as they are.
    db->GetMultipleSecByPorf(name12, securities, n.constData(), entries, market);
    std::vector<ldb_security_info> secs;
    for (const auto& s : securities)
        secs.push_back(*s);
    std::vector<Row> rows;
    static const char letters[5] = {' ', 'N', 'O', 'D', 'A'};
    for (const auto& e : entries) {
        Row r;
        r.token = e->token;
        // Portfolio entry types 1 to 4 map to N, O, D and A; any other type gets a blank letter
        // and therefore bit 0.
        r.letter = e->market_type >= 1 && e->market_type <= 4 ? letters[e->market_type] : ' ';
        // The flag word comes from the last security with the entry's token; without one it stays
        // 0 and the row is never selected.
        for (const auto& s : secs)
            if (uint32_t(s.token) == e->token)
                r.flags = s.ticker_selection;
        const uint16_t bit = MarketBitOfLetter(r.letter);
        r.selected = bit != 0 && (r.flags & bit) != 0;
        rows.push_back(r);
    }
    ShowRows(rows, secs);
}

void CTickerSelector::SetAllSelections(bool select)
{
    for (Row& r : m_rows) {
        r.selected = select;
        // In portfolio mode each row changes its own market's bit; otherwise every row changes the
        // dialog's market bit.
        const uint16_t bit = m_portfolioMode ? MarketBitOfLetter(r.letter) : m_marketBit;
        // The held word is updated as well, so the table, the rows and a following Save agree.
        r.flags = select ? uint16_t(r.flags | bit) : uint16_t(r.flags & ~bit);
    }
    if (select)
        m_list->selectAll();
    else
        m_list->clearSelection();
}

void CTickerSelector::SyncSelectionFromList()
{
    // The row's selection is read from its first cell; SelectRows makes every cell of a row share
    // it, and a missing cell counts as not selected.
    for (int i = 0; i < int(m_rows.size()); ++i) {
        const QTableWidgetItem* item = m_list->item(i, 0);
        m_rows[size_t(i)].selected = item && item->isSelected();
    }
}

void CTickerSelector::Save()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_status->setText(QStringLiteral("------Updating----------"));
    // The user may have clicked rows since the listing, so the table's selection is copied back
    // before the words are computed.
    SyncSelectionFromList();
    // After this the rows hold the saved words, so a further Save applies the same selection
    // again.
    SaveSelections(GetKovaPlusDB(), m_rows, m_marketBit, m_portfolioMode);
    QApplication::restoreOverrideCursor();
    m_status->clear();
}

void InstallTickerSelection()
{
    CAppCommands::SetCommandHandler(CommandId::TickerSelection, [] {
        // Each command run builds a new dialog, so the instruments, portfolios and lists are read
        // from the database afresh, and the dialog is destroyed when the handler returns.
        CTickerSelector dialog;
        kz::ExecDialog(&dialog, QStringLiteral("Ticker Selection"));
    });
}
