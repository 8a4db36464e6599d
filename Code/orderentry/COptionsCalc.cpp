/*
 * Option calculator page. The user names a contract or just a symbol, with optional premium,
 * volatility, spot and rate. Calculate checks the input against the local security database, fills
 * missing market values and prices each matching contract with UtilText::BlackScholes, or derives
 * the implied volatility from the premium. Each contract becomes one 16-field text row in
 * m_DisplayList. ShowRows puts fields 6–14 into the nine-column table and the contract fields into
 * the side list; clicks and keys report the selected row in the status line, and Export writes
 * every row as a text report. The m_d* members, m_nStrike and m_nToken carry values from
 * CheckInput and MarketValues to AddRow, so Calculate resets them before each run.
 */
#include "orderentry/COptionsCalc.h"

#include "core/UtilText.h"
#include "core/UtilTime.h"
#include "localdb/CKovaPlusDB.h"
#include "orderentry/TrimmedText.h"
#include "platform/KzMessageBox.h"
#include "platform/KzMessageBoxUi.h"
#include "session/CAppSession.h"
#include "settings/UtilFolders.h"
#include "shell/CUtilControlText.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

const char* const kSeparator = "-----------------------------------------------------------\n";
const char* const kEndLine = "-------------------------------------------";
const char* const kColumns[] = {"Spot Price", "Interest Rate", "Imp Volatility", "Option Price", "Delta",
                                "Gamma",      "Theta",         "Vega",           "Rho"};

// "%f" of a value kept to `decimals` places after the point, as the results show them.
QString Cut(const char* format, double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    QString s = QString::fromLatin1(text);
    // Cuts rather than rounds: "12.345600" kept to 2 decimals gives "12.34". Callers that round
    // add 0.005 first, so 12.345 becomes "12.35". Text with no point is returned whole.
    const int point = s.indexOf(QLatin1Char('.'));
    return point < 0 ? s : s.left(point + 1 + decimals);
}

QString Greek(double value)
{
    char text[64];
    // Each Greek is rounded by UtilText::RoundAmount, then printed with four decimals at width
    // five.
    std::snprintf(text, sizeof text, "%5.4f", UtilText::RoundAmount(value));
    return QString::fromLatin1(text);
}

QLineEdit* MakeEdit(QWidget* parent, int id, bool readOnly = false)
{
    auto* edit = new QLineEdit(parent);
    // The edit's object name is its numeric id as text.
    edit->setObjectName(QString::number(id));
    edit->setReadOnly(readOnly);
    return edit;
}

// Strike text in currency units to hundredths, as the lookups take it.
int StrikeHundredths(const QString& text) { return static_cast<int>(text.toDouble() * 1000.0 / 10.0); }

} // namespace

COptionsCalc::COptionsCalc(QWidget* parent) : CPropPageTemplate(159, 0, parent)
{
    setWindowTitle(QStringLiteral("Options"));
    // Both combos are owned by the page; the rest of this file reaches them only through
    // m_Group.Combo(1047) and m_Group.Combo(1044).
    auto* instrument = new QComboBox(this);
    instrument->setObjectName(QStringLiteral("1047"));
    auto* optionType = new QComboBox(this);
    optionType->setObjectName(QStringLiteral("1044"));
    m_SymbolEdit.setMaxLength(10);
    m_ExpiryEdit.setMaxLength(11);
    m_pStrike = MakeEdit(this, 1043);
    m_pStrike->setMaxLength(10);
    m_pTime = MakeEdit(this, 1050, true);
    m_pSpot = MakeEdit(this, 1076);
    m_pPremium = MakeEdit(this, 1077);
    m_pVolatility = MakeEdit(this, 1078);
    m_pRate = MakeEdit(this, 1079);
    // Nine columns, one for each entry in kColumns, showing fields 6 to 14 of each display row.
    m_pList = new QTableWidget(0, 9, this);
    m_pList->setObjectName(QStringLiteral("1037"));
    m_pContracts = new QListWidget(this);
    m_pContracts->setObjectName(QStringLiteral("1038"));
    // The contract list is display only and is disabled so it takes no selection.
    m_pContracts->setEnabled(false);
    m_pStatus = new QLabel(this);
    m_pStatus->setObjectName(QStringLiteral("1052"));

    QStringList headers;
    for (const char* c : kColumns)
        headers << QString::fromLatin1(c);
    m_pList->setHorizontalHeaderLabels(headers);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pList->verticalHeader()->hide();
    for (int c = 0; c < 9; ++c)
        m_pList->setColumnWidth(c, 80);
    QFont font = m_pList->font();
    font.setPixelSize(13);
    m_pList->setFont(font);
    m_pContracts->setFont(font);

    auto* grid = new QGridLayout(this);
    int row = 0;
    // add puts the label in column col*2 and the widget just right of it, on the current grid row.
    auto add = [&](const char* label, QWidget* w, int col) {
        grid->addWidget(new QLabel(QString::fromLatin1(label), this), row, col * 2);
        grid->addWidget(w, row, col * 2 + 1);
    };
    add("Instrument", instrument, 0);
    add("Symbol", &m_SymbolEdit, 1);
    add("Time", m_pTime, 2);
    ++row;
    add("Expiry Date", &m_ExpiryEdit, 0);
    add("Strike Price", m_pStrike, 1);
    add("Opt Type", optionType, 2);
    ++row;
    add("Spot Price", m_pSpot, 0);
    add("Premium", m_pPremium, 1);
    ++row;
    add("Volatility %", m_pVolatility, 0);
    add("Interest Rate %", m_pRate, 1);
    ++row;
    grid->addWidget(m_pContracts, row, 0, 1, 2);
    grid->addWidget(m_pList, row, 2, 1, 4);
    ++row;
    grid->addWidget(m_pStatus, row, 0, 1, 6);

    struct Limit {
        QLineEdit* edit;
        short digits;
    };
    // Spot and premium are limited to 7 digits, volatility and rate to 3, each with 2 decimals,
    // and are checked on every edit.
    for (Limit l : {Limit{m_pSpot, 7}, Limit{m_pPremium, 7}, Limit{m_pVolatility, 3}, Limit{m_pRate, 3}})
        connect(l.edit, &QLineEdit::textEdited, this, [l] { CUtilControlText::CheckDecimalText(l.edit, l.digits, 2); });
    // A click shows the clicked row's contract in the status line.
    connect(m_pList, &QTableWidget::cellClicked, this, [this](int r, int) { ShowSelection(r, int(m_DisplayList.size())); });
    // The filter lets the arrow and page keys update the status line; see eventFilter.
    m_pList->installEventFilter(this);
    OnInitDialog();
}

COptionsCalc::~COptionsCalc() = default;

void COptionsCalc::OnInitDialog()
{
    FillInstrumentTypes(4);
    QComboBox* types = m_Group.Combo(1044);
    if (types) {
        types->clear();
        // The type combo starts at "ALL", which makes Calculate list every matching contract.
        types->addItem(QStringLiteral("ALL"));
        for (const char* t : {"CA", "CE", "PA", "PE"})
            types->addItem(QString::fromLatin1(t));
        types->setCurrentIndex(0);
    }
    WriteTime();
}

void COptionsCalc::WriteTime()
{
    std::string now;
    UtilText::FormatCurrentTime(now, "%H:%M:%S");
    m_pTime->setText(QString::fromStdString(now));
}

QString COptionsCalc::StatusText() const { return m_pStatus->text(); }

void COptionsCalc::SetStatus(const QString& text) { m_pStatus->setText(text); }

void COptionsCalc::Clear()
{
    m_pSpot->clear();
    m_pPremium->clear();
    m_pVolatility->clear();
    // Clearing sets the rate back to 10.00 rather than leaving it empty.
    m_pRate->setText(QString::asprintf("%.2f", 10.0));
    m_SymbolEdit.clear();
    m_ExpiryEdit.clear();
    m_pStrike->clear();
    SetStatus(QString());
    m_DisplayList.clear();
    ShowRows();
    // Each combo returns to its first entry, or to no selection when it is empty.
    if (QComboBox* c = m_Group.Combo(1047))
        c->setCurrentIndex(c->count() ? 0 : -1);
    if (QComboBox* c = m_Group.Combo(1044))
        c->setCurrentIndex(c->count() ? 0 : -1);
    WriteTime();
}

void COptionsCalc::SetContract(const QString& instrument, const QString& symbol, const QString& expiry,
                               const QString& strike, const QString& optionType)
{
    // A new contract drops the previous market inputs before spot and rate are filled again below.
    for (QLineEdit* e : {m_pSpot, m_pPremium, m_pVolatility, m_pRate})
        e->clear();
    m_SymbolEdit.setText(symbol);
    m_ExpiryEdit.setText(expiry);
    m_pStrike->setText(strike);
    if (QComboBox* c = m_Group.Combo(1044)) {
        const int at = c->findText(optionType);
        if (at >= 0)
            c->setCurrentIndex(at);
    }
    if (QComboBox* c = m_Group.Combo(1047)) {
        const int at = c->findText(instrument);
        if (at >= 0)
            c->setCurrentIndex(at);
    }
    m_DisplayList.clear();
    ShowRows();
    WriteTime();
    // The spot is the underlying's value that the security master knows of the contract.
    CKovaPlusDB* db = gApp.m_pDB;
    // The key is zeroed first, and strncpy copies at most one byte less than each field, so every
    // name stays terminated even when the text is too long.
    ldb_security_key key{};
    std::strncpy(key.instrument_name, instrument.toLatin1().constData(), sizeof key.instrument_name - 1);
    std::strncpy(key.symbol, symbol.toLatin1().constData(), sizeof key.symbol - 1);
    key.expiry_date = static_cast<int32_t>(UtilTime::ParseHostDateText(expiry.toLatin1().constData()));
    key.strike_price = StrikeHundredths(strike);
    std::strncpy(key.option_type, optionType.toLatin1().constData(), sizeof key.option_type - 1);
    ldb_security_info info{};
    double spot = 0;
    // The spot is the last traded price of the contract's asset token, kept in hundredths, so
    // 245050 shows as 2450.50. It is 0.00 when either the contract or its market data is not
    // found.
    if (db && db->IsValidSecurity(key, &info) == 0) {
        ldb_market_info market{};
        if (db->GetMarketInfo(info.asset_token, &market) == 0)
            spot = market.last_traded_price / 100.0;
    }
    m_pSpot->setText(QString::asprintf("%0.2f", spot));
    m_pRate->setText(QString::asprintf("%0.2f", UtilText::GetDefaultInterestRate()));
}

bool COptionsCalc::CheckInput()
{
    if (m_SymbolEdit.text().trimmed().isEmpty()) {
        SetStatus(QStringLiteral("Symbol input is required"));
        m_SymbolEdit.setFocus();
        return false;
    }
    const QString type = m_Group.Combo(1044) ? m_Group.Combo(1044)->currentText() : QString();
    // Without an expiry or a strike, or with type "All", the input names several contracts that
    // Calculate looks up itself, so only the symbol is required here.
    if (m_ExpiryEdit.text().trimmed().isEmpty() || m_pStrike->text().trimmed().isEmpty()
        || type.compare(QLatin1String("All"), Qt::CaseInsensitive) == 0)
        return true;
    ldb_security_key key{};
    const QString instrument = m_Group.Combo(1047) ? m_Group.Combo(1047)->currentText() : QString();
    std::strncpy(key.instrument_name, instrument.toLatin1().constData(), sizeof key.instrument_name - 1);
    std::strncpy(key.symbol, m_SymbolEdit.text().trimmed().toLatin1().constData(), sizeof key.symbol - 1);
    key.expiry_date = static_cast<int32_t>(UtilTime::ParseHostDateText(m_ExpiryEdit.text().toLatin1().constData()));
    key.strike_price = StrikeHundredths(m_pStrike->text());
    std::strncpy(key.option_type, type.toLatin1().constData(), sizeof key.option_type - 1);
    ldb_security_info info{};
    CKovaPlusDB* db = gApp.m_pDB;
    // A missing database is reported the same way as an unknown contract.
    if (!db || db->IsValidSecurity(key, &info) != 0) {
        SetStatus(QStringLiteral("File Not Found"));
        return false;
    }
    // Only tokens from 27000 upward are checked for suspension in the first market and stored in
    // m_nToken.
    if (info.token >= 27000) {
        if (info.market[0].status == 3) {
            SetStatus(QStringLiteral("Contract is suspended in the normal market."));
            return false;
        }
        m_nToken = info.token;
    }
    return true;
}

void COptionsCalc::MarketValues()
{
    CKovaPlusDB* db = gApp.m_pDB;
    ldb_security_info info{};
    // Fills in what the user left empty for contract m_nToken: years to expiry and strike always;
    // spot, rate and premium only when their fields are empty. Nothing changes when the token is
    // not found.
    if (!db || db->GetSecurityAssetToken(m_nToken, &info) != 0)
        return;
    char expiry[16] = {};
    UtilTime::FormatHostDate(static_cast<uint32_t>(info.expiry_date), expiry);
    // The expiry is formatted back into host date text, and m_dTime is the years left until it.
    m_dTime = UtilTime::GetYearsUntil(expiry);
    m_nStrike = info.strike_price;
    if (m_pSpot->text().isEmpty()) {
        const int asset = info.asset_token;
        // Asset tokens from 26000 to 27000 take the spot from the index value, and the others from
        // the asset's last traded price; both values are in hundredths.
        if (asset >= 26000 && asset <= 27000) {
            ldb_index_info index{};
            if (db->GetSpotFromToken(asset, &index) == 0)
                m_dSpot = index.current_index / 100.0;
        }
        if (asset >= 27000 || asset < 26000) {
            ldb_market_info market{};
            m_dSpot = db->GetMarketInfo(asset, &market) == 0 ? market.last_traded_price / 100.0 : 0.0;
        }
    }
    // The session's default rate is kept in hundredths, e.g. 1000 gives 10.00 %. It applies only
    // when neither an earlier value nor the field supplies one.
    if (m_dInterestRate <= 0 && m_pRate->text().isEmpty())
        m_dInterestRate = gApp.m_MarketSession[1].m_lDefaultInterestRate / 100.0;
    // When neither premium nor volatility was typed, the contract's own last traded price becomes
    // the premium, and AddRow derives the implied volatility from it.
    if (m_pPremium->text().isEmpty() && m_pVolatility->text().isEmpty()) {
        ldb_market_info market{};
        m_dPremium = db->GetMarketInfo(m_nToken, &market) == 0 ? market.last_traded_price / 100.0 : 0.0;
    }
}

COptionsCalc::CalDispData COptionsCalc::FormatRow(const QStringList& contract, int strikeHundredths, double spot,
                                                  double ratePercent, double sigma, double premium, double years,
                                                  bool put)
{
    // Fields 0 to 5 are the contract (instrument, symbol, empty, expiry, strike, type), with 2 and
    // 4 rewritten below. Fields 6 to 14 are the table columns, and 15 holds the years to expiry,
    // which Export reads back to decide whether the row was priced.
    CalDispData row;
    for (int i = 0; i < 6 && i < contract.size(); ++i)
        row[i] = contract[i];
    row[2].clear();
    // A strike of 5250 hundredths gives 52.5 + 0.005, which is cut to "52.50".
    row[4] = Cut("%f", static_cast<float>(strikeHundredths) / 100.0f + 0.005, 2);
    row[6] = Cut(" %f", spot, 2);
    row[7] = Cut("%f", ratePercent, 2);
    // Volatility is shown in percent: a sigma of 0.25345 gives 25.345 + 0.005, cut to "25.35". A
    // sigma of zero shows "***".
    row[8] = sigma == 0.0 ? QStringLiteral("***") : Cut("%f", sigma * 100.0 + 0.005, 2);
    // With a sigma of zero or no time left, the row is not priced: the price column shows the
    // given premium and all five Greeks show "***".
    const bool priced = sigma != 0.0 && years > 0.0;
    // The exact strike, fraction included, for the price as for the implied volatility.
    const UtilText::OptionValues v = UtilText::BlackScholes(spot, strikeHundredths / 100.0, ratePercent, sigma, years, put);
    row[9] = Cut("%f", (priced ? v.price : premium) + 0.005, 2);
    const double greeks[] = {v.delta, v.gamma, v.theta, v.vega, v.rho};
    for (int i = 0; i < 5; ++i)
        row[10 + i] = priced ? Greek(greeks[i]) : QStringLiteral("***");
    row[15] = QString::asprintf("%f", years);
    return row;
}

void COptionsCalc::AddRow(const QStringList& contract)
{
    const QString type = contract.value(5);
    // The implied volatility is derived from the premium only when the volatility field is empty;
    // otherwise m_dVolatility already holds the typed value as a fraction. A type starting with
    // 'P' is priced as a put.
    if (m_pVolatility->text().isEmpty())
        m_dVolatility = UtilText::ComputeImpliedVolatility(m_dPremium, m_dInterestRate, m_dSpot, m_nStrike, m_dTime,
                                                           type.toStdString());
    m_DisplayList.push_back(FormatRow(contract, m_nStrike, m_dSpot, m_dInterestRate, m_dVolatility, m_dPremium, m_dTime,
                                      type.startsWith(QLatin1Char('P'))));
}

void COptionsCalc::Calculate()
{
    // Premium and volatility cannot both be given, since each is derived from the other.
    if (!m_pPremium->text().isEmpty() && !m_pVolatility->text().isEmpty()) {
        SetStatus(QStringLiteral("Both Premium and Volatility should not be entered"));
        return;
    }
    // The reset keeps values found for an earlier contract from carrying over; spot, premium and
    // rate are then taken from their fields where typed.
    m_dPremium = m_dInterestRate = m_dSpot = m_dTime = 0;
    m_nStrike = 0;
    m_bExported = false;
    m_nPanelRow = -1;
    m_DisplayList.clear();
    ShowRows();
    SetStatus(QString());
    if (!CheckInput())
        return;

    const QString instrument = m_Group.Combo(1047) ? m_Group.Combo(1047)->currentText() : QString();
    const QString symbol = m_SymbolEdit.text().trimmed();
    const QString expiry = m_ExpiryEdit.text().trimmed();
    const QString strike = m_pStrike->text().trimmed();
    const QString type = m_Group.Combo(1044) ? m_Group.Combo(1044)->currentText() : QString();
    if (!m_pSpot->text().isEmpty())
        m_dSpot = m_pSpot->text().toDouble();
    if (!m_pPremium->text().isEmpty())
        m_dPremium = m_pPremium->text().toDouble();
    // A typed volatility is a percent, so 25 becomes 0.25.
    m_dVolatility = m_pVolatility->text().isEmpty() ? 0.0 : m_pVolatility->text().toDouble() / 100.0;
    if (!m_pRate->text().isEmpty())
        m_dInterestRate = m_pRate->text().toDouble();

    // A full contract (strike, expiry and a type other than ALL) gives one row; anything less
    // looks up every matching security.
    if (!strike.isEmpty() && !expiry.isEmpty() && type != QLatin1String("ALL")) {
        MarketValues();
        AddRow({instrument, symbol, QString(), expiry, strike, type});
    } else {
        CKovaPlusDB* db = gApp.m_pDB;
        ldb_security_key key{};
        std::strncpy(key.instrument_name, instrument.toLatin1().constData(), sizeof key.instrument_name - 1);
        std::strncpy(key.symbol, symbol.toLatin1().constData(), sizeof key.symbol - 1);
        if (!expiry.isEmpty())
            key.expiry_date = static_cast<int32_t>(UtilTime::ParseHostDateText(expiry.toLatin1().constData()));
        if (!strike.isEmpty())
            key.strike_price = StrikeHundredths(strike);
        if (type != QLatin1String("ALL"))
            std::strncpy(key.option_type, type.toLatin1().constData(), sizeof key.option_type - 1);
        LdbList<ldb_security_info> contracts;
        // The two flags tell GetMultipleSecurities whether to match the key's expiry and strike: 1
        // when the field was given, 0 when it was left empty.
        const bool found = db && db->GetMultipleSecurities(key, contracts, expiry.isEmpty() ? 0 : 1, strike.isEmpty() ? 0 : 1) == 0
                           && !contracts.empty();
        if (!found) {
            SetStatus(QStringLiteral("No securities for the given symbol"));
            m_SymbolEdit.setFocus();
            return;
        }
        // Each contract found becomes the token MarketValues reads, so its own strike, expiry and
        // market values feed its row. The strike is rebuilt as text from hundredths, e.g. 5250 as
        // "52.50".
        for (const auto& entry : contracts) {
            const ldb_security_info& c = *entry;
            m_nToken = c.token;
            char date[16] = {};
            UtilTime::FormatHostDate(static_cast<uint32_t>(c.expiry_date), date);
            MarketValues();
            AddRow({TrimmedText(c.instrument_name), TrimmedText(c.symbol), QString(), QString::fromLatin1(date),
                    QString::asprintf("%.2f", c.strike_price / 100.0), TrimmedText(c.option_type)});
        }
    }
    ShowRows();
    // The first row is selected and the table focused, so the keys move through the results at
    // once.
    if (!m_DisplayList.empty()) {
        m_pList->setFocus();
        m_pList->selectRow(0);
    }
}

void COptionsCalc::ShowRows()
{
    // Every cell is rebuilt from m_DisplayList; the table itself is never edited.
    m_pList->setRowCount(int(m_DisplayList.size()));
    for (int r = 0; r < int(m_DisplayList.size()); ++r)
        for (int c = 0; c < 9; ++c) {
            auto* item = new QTableWidgetItem(m_DisplayList[r][6 + c]);
            item->setTextAlignment(Qt::AlignCenter);
            m_pList->setItem(r, c, item);
        }
    ShowContracts();
}

void COptionsCalc::ShowContracts()
{
    m_pContracts->clear();
    m_pContracts->addItem(QStringLiteral("         Security Details"));
    // The side list follows the table's topmost visible row and shows at most seven contracts from
    // there; rowAt(0) returns -1 when no row is visible, which is taken as 0.
    const int top = m_pList->rowCount() ? std::max(0, m_pList->rowAt(0)) : 0;
    for (int r = top; r < top + 7 && r < int(m_DisplayList.size()); ++r) {
        const CalDispData& d = m_DisplayList[r];
        m_pContracts->addItem(QString::asprintf("  %s  %10s  %-3s", d[3].toLatin1().constData(),
                                                d[4].toLatin1().constData(), d[5].toLatin1().constData()));
    }
}

void COptionsCalc::ShowSelection(int row, int rowCount)
{
    // Rows outside m_DisplayList are ignored, which covers -1 and a row one past the end.
    if (row < 0 || rowCount < 0 || row >= int(m_DisplayList.size()))
        return;
    const CalDispData& d = m_DisplayList[row];
    QString text = QStringLiteral("Selected Security:  ");
    for (int i : {0, 1, 3, 4, 5})
        text += d[i] + QStringLiteral("  ");
    // Row 2 of 12, for example, reads "(3 of 12 Securities )".
    text += QString::asprintf("(%d of %d Securities )", row + 1, rowCount);
    SetStatus(text);
}

int COptionsCalc::RowAfterKey(int key, int row, int topRow, int rowCount)
{
    // Gives the row a key moves to, with five rows to a page. PageUp from row 7 with row 3 on top
    // goes to 3; from the top row 3 it gives -2, held at 0. PageDown from row 2 with row 0 on top
    // goes to 5, and from row 7 to 12.
    switch (key) {
    case Qt::Key_Up:
        return row - 1;
    case Qt::Key_Down:
        return row + 1;
    case Qt::Key_PageUp: {
        const int to = row > topRow ? topRow : row - 5;
        return to < 0 ? 0 : to;
    }
    case Qt::Key_PageDown: {
        // Short of the page's foot the selection goes there, at its foot a page further.
        const int to = (row < topRow + 5 ? topRow : row) + 5;
        // A target beyond the row count is pulled back to the last row.
        return to > rowCount ? rowCount - 1 : to;
    }
    default:
        return row;
    }
}

bool COptionsCalc::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sees the key before the table moves, so the status line shows the row RowAfterKey
    // predicts. The event still goes on to the base filter and to the table.
    if (watched == m_pList && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown)
            ShowSelection(RowAfterKey(key, m_pList->currentRow(), std::max(0, m_pList->rowAt(0)), int(m_DisplayList.size())),
                          int(m_DisplayList.size()));
    }
    return CPropPageTemplate::eventFilter(watched, event);
}

void COptionsCalc::Export()
{
    // The export folder is looked up in the settings only once; after that it is the folder of the
    // last export.
    if (m_strExportFolder.isEmpty()) {
        UtilFolders folders;
        folders.SetSettingsFields(&gApp);
        folders.GetPath(m_strExportFolder, 1, 3);
    }
    QFileDialog dialog(this, QString(), m_strExportFolder,
                       QStringLiteral("Text Files(*.TXT) (*.txt);;Word Files(*.DOC) (*.doc);;All files(*.*) (*)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.selectFile(QStringLiteral("Calculations_opt.txt"));
    // Nothing is written when the dialog is cancelled or no file is chosen.
    if (kz::ExecDialog(&dialog, QStringLiteral("Export")) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    m_strExportFolder = dialog.directory().absolutePath();
    ExportTo(dialog.selectedFiles().first());
}

bool COptionsCalc::ExportTo(const QString& path)
{
    // Opening with "w" replaces an existing file.
    FILE* file = std::fopen(path.toLocal8Bit().constData(), "w");
    if (!file) {
        SetStatus(QStringLiteral("Error opening file"));
        return false;
    }
    // The whole report is built in memory and written with a single fwrite, so write errors are
    // checked in one place.
    QByteArray out;
    auto put = [&out](const QString& s) { out += s.toLatin1(); };
    char today[16] = {};
    UtilTime::FormatHostDate(0, today);
    put(QStringLiteral("\t\t\tOPTIONS DATA\n"));
    put(QString::fromLatin1(kSeparator));
    put(QString::asprintf("\t Data As Of\t Date: %s\tTime: %s\n", today, m_pTime->text().toLatin1().constData()));
    put(QString::fromLatin1(kSeparator));
    for (const CalDispData& d : m_DisplayList) {
        put(QString::asprintf("\tInstrument Name\t: %s\n", d[0].toLatin1().constData()));
        put(QString::asprintf("\tSymbol\t\t: %s\n", d[1].toLatin1().constData()));
        put(QString::asprintf("\tExpiry Date\t: %s\n", d[3].toLatin1().constData()));
        put(QString::asprintf("\tStrike Price\t: %s\n", d[4].toLatin1().constData()));
        put(QString::asprintf("\tOption Type\t: %s\n", d[5].toLatin1().constData()));
        // The spot field starts with the space from its format, which is trimmed before reading.
        put(QString::asprintf("\tSpot Price\t: %7.2f\n", d[6].trimmed().toDouble()));
        put(QString::asprintf("\tInterest Rate\t: %3.2f\n", d[7].toDouble()));
        // The volatility field is already in percent; "***" is read as zero.
        const double sigma = d[8] == QLatin1String("***") ? 0.0 : d[8].toDouble();
        // This is the same test as FormatRow's priced check, a nonzero volatility and time left;
        // otherwise the Greeks are written as "***".
        if (sigma != 0.0 && d[15].toDouble() > 0.0) {
            put(QString::asprintf("\tImp Volatility\t: %5.2f\n", sigma));
            put(QStringLiteral("\tOption Price\t: ") + QString::asprintf("%7.2f", d[9].toDouble()) + QStringLiteral("\n"));
            const char* names[] = {"\tDelta\t\t: %5.4f\n", "\tGamma\t\t: %5.4f\n", "\tTheta\t\t: %5.4f\n",
                                   "\tVega\t\t: %5.4f\n", "\tRho\t\t: %5.4f\n"};
            for (int i = 0; i < 5; ++i)
                put(QString::asprintf(names[i], d[10 + i].toDouble()));
        } else {
            if (sigma == 0.0)
                put(QStringLiteral("\tImp Volatility\t: ***\n"));
            else
                put(QString::asprintf("\tImp Volatility\t: %5.2f\n", sigma));
            put(QString::asprintf("\tOption Price\t: %7.4f\n", d[9].toDouble()));
            for (const char* name : {"Delta\t", "Gamma\t", "Theta\t", "Vega\t", "Rho\t"})
                put(QStringLiteral("\t") + QString::fromLatin1(name) + QStringLiteral("\t: ***\n"));
        }
        put(QString::fromLatin1(kSeparator));
    }
    put(QStringLiteral("\n\t\t\t") + QString::fromLatin1(kEndLine));
    put(QStringLiteral("\n\t\t\t\tEnd of Report"));
    put(QStringLiteral("\n\t\t\t") + QString::fromLatin1(kEndLine));
    const bool written = std::fwrite(out.constData(), 1, size_t(out.size()), file) == size_t(out.size());
    const bool closed = std::fclose(file) == 0;
    // A short write and a failed close both count as errors; m_bExported is set only after a
    // complete report.
    if (!written || !closed) {
        SetStatus(QStringLiteral("Error writing to file"));
        return false;
    }
    m_bExported = true;
    return true;
}
