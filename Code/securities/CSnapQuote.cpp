/*
 * Shows one security's quote as a single-row strip: a criteria line (market type, instrument,
 * symbol, series, settlement date, book type and a status label) and a one-row grid that replaces
 * the line once a quote arrives. Open keeps one strip in a guarded pointer and posts WM_OPEN_TASK,
 * which refills the lists and presets the fields from the session's current security record. Enter
 * runs Submit, which resolves the fields (or a short descriptor) to a token in the local store and
 * then Query shows the stored market picture or sends a request whose reply returns through
 * WindowProc and OnReply. Esc and the display timer walk CloseTask's states back: grid to criteria
 * line, criteria line to short-descriptor field, short-descriptor field to hidden.
 */
#include "securities/CSnapQuote.h"
#include "controls/WireText.h"

#include "controls/CGridCtrl.h"
#include "controls/ControlNotify.h"
#include "core/NotifyCodes.h"
#include "core/UtilTime.h"
#include "hostcomm/HostMessage.h"
#include "localdb/CKovaPlusDB.h"
#include "localdb/ldb_records.h"
#include "platform/KzAppLog.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "session/CUtilBlocks.h"
#include "session/CUtility.h"
#include "shell/CKOVAPLUSApp.h"
#include "shell/WindowServices.h"
#include "core/WindowTypes.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMenu>
#include <QGuiApplication>
#include <QScreen>
#include <QCursor>
#include <QPointer>

#include <cstring>

namespace {

// Instrument codes from this one up are the lending market's.
constexpr int kLendingInstrumentCode = 51;
constexpr UINT kSnapGridId = 1;
constexpr std::uint32_t kSnapGridOptions = 0x44101;

// The one strip, held by a QPointer so that it reads null once the strip is deleted on close and
// Open then builds a new one.
QPointer<CSnapQuote>& SnapInstance()
{
    static QPointer<CSnapQuote> instance;
    return instance;
}

// Reads a fixed-width byte field up to its first NUL or its width, whichever comes first: "ABC"
// followed by NULs in an 11-byte field gives "ABC", while 11 bytes with no NUL give all 11.
QString SnapFixed(const char* text, std::size_t width) { return QString::fromLatin1(text, qsizetype(strnlen(text, width))); }

// Copies at most size - 1 bytes; the last byte is never written, so callers pass zero-initialised
// buffers and that byte stays the terminator.
void SnapCopy(char* out, std::size_t size, const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    std::strncpy(out, bytes.constData(), size - 1);
}

// The current security of the session: market-type letter and symbol.
QString SessionText(int at, int width)
{
    // The session record is read whole into a zeroed 52-byte buffer; callers pick fields by offset
    // and width: the market letter at 0 (2 bytes), the instrument at 2 (7), the symbol at 9 (11),
    // the series at 20 (3) and the date at 23 (12).
    unsigned char record[52] = {};
    CUtility::GetSessionSecurityRecord(record);
    return SnapFixed(reinterpret_cast<const char*>(record + at), std::size_t(width));
}

// Maps "N", "O", "D", "A" and "S" to 1 through 5 in that order, and any other text, including an
// empty one, to -1.
int MarketTypeNumber(const QString& letter)
{
    static const char* const letters[] = {"N", "O", "D", "A", "S"};
    for (int i = 0; i < 5; ++i)
        if (letter == QLatin1String(letters[i]))
            return i + 1;
    return -1;
}

} // namespace

CSnapQuote* CSnapQuote::Instance() { return SnapInstance().data(); }

CSnapQuote* CSnapQuote::Open()
{
    // Only the first call builds the strip; later calls reuse it, show it and post WM_OPEN_TASK
    // again, so every open starts from fresh criteria.
    if (!SnapInstance()) {
        // A window of the frame's: it never outlives the frame, nor keeps the program running.
        auto* w = new CSnapQuote(dynamic_cast<QWidget*>(gApp.m_pMainFrame));
        w->setWindowFlag(Qt::Window);
        w->setAttribute(Qt::WA_DeleteOnClose);
        // A strip across the screen: (2, 286) to (screen width - 18, 310).
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            w->setGeometry(2, 286, std::max(680, screen->geometry().width() - 20), 24);
        SnapInstance() = w;
    }
    CSnapQuote* w = SnapInstance();
    w->show();
    w->raise();
    // The keyboard goes to the strip, also where no window manager hands it over.
    w->activateWindow();
    w->setFocus(Qt::OtherFocusReason);
    // The criteria are filled through the message rather than here, so they run after the strip is
    // shown; InitTask ignores the 10.
    w->PostMessage(WM_OPEN_TASK, 10, 0);
    return w;
}

CSnapQuote::CSnapQuote(QWidget* parent) : QWidget(parent)
{
    // A new window starts from the session's default record of its kind (a loaded scheme's).
    if (const COLOR_SNAPQUOTE* defaults = kz::DefaultColoursOf<COLOR_SNAPQUOTE>(WindowType::SnapQuote))
        m_Colours = *defaults;
    setWindowTitle(QStringLiteral("Snap Quote"));
    setObjectName(QStringLiteral("CSnapQuote"));
    setAutoFillBackground(true);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(2, 2, 2, 2);
    line->setSpacing(2);
    m_pMarketType = new QComboBox(this);
    m_pInstrument = new QComboBox(this);
    m_pBookType = new QComboBox(this);
    // The lists are filled as the window opens, after the line was first laid out: each box
    // takes the width of its entries whenever they change.
    for (QComboBox* box : {m_pMarketType, m_pInstrument, m_pBookType})
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Enter in a field reaches the strip's own key handler (a line edit passes it on): that one
    // asks, once.
    for (Criteria c : {Symbol, Series, SettlementDate, Strike, OptionType})
        m_pFields[c] = new QLineEdit(this);
    m_pFields[Symbol]->setMaxLength(15);
    m_pFields[Series]->setMaxLength(2);
    // The request carries the symbol and series as single bytes: nothing else is taken.
    kz::controls::LimitToWire(m_pFields[Symbol], UtilText::WireSet::Printable);
    kz::controls::LimitToWire(m_pFields[Series], UtilText::WireSet::Alnum);
    line->addWidget(m_pMarketType);
    line->addWidget(m_pInstrument);
    for (Criteria c : {Symbol, Series, SettlementDate, Strike, OptionType})
        line->addWidget(m_pFields[c]);
    line->addWidget(m_pBookType);
    m_pStatus = new QLabel(this);
    line->addWidget(m_pStatus, 1);
    // Room the status line leaves (the short-descriptor field alone) stays empty at the right.
    line->addStretch(0);

    // The grid has one row and 17 columns, numbered 0 to 16; it is built hidden and only ShowQuote
    // lays it over the whole strip.
    m_pGrid = new CGridCtrl(rect(), this, kSnapGridId, WS_CHILD | WS_TABSTOP, 1, 17, gApp.GetFont(3), m_Colours.clrText,
                            m_Colours.clrBack, m_Colours.clrText, m_Colours.clrBack, QString(), kSnapGridOptions);
    m_pGrid->SetGridLineColor(GridLineColour(), 1);
    ApplyColours();
    m_pGrid->EnableCellToolTips(1);
    m_pGrid->MoveColumn(2, 0);
    m_pGrid->MoveColumn(3, 1);
    m_pGrid->hide();
    resize(760, 24);

    CreateEndpoint(QStringLiteral("SnapQuote"));
    // Only a successful registration is undone in the destructor.
    m_bRegistered = gApp.RegisterWindow(kWindowType, this) >= 0;
}

CSnapQuote::~CSnapQuote()
{
    if (m_bRegistered)
        gApp.RemoveRegisteredWindow(kWindowType, this);
    if (IsWindow())
        DestroyWindow();
}

// Any value outside the field range gives null; the three combo criteria have no QLineEdit in
// m_pFields, so callers reach them through Combo instead.
QLineEdit* CSnapQuote::Field(Criteria c) const { return c >= 0 && c < CriteriaCount ? m_pFields[c] : nullptr; }
QComboBox* CSnapQuote::Combo(Criteria c) const
{
    return c == MarketType ? m_pMarketType : c == Instrument ? m_pInstrument : c == BookType ? m_pBookType : nullptr;
}
QString CSnapQuote::StatusText() const { return m_pStatus->text(); }
bool CSnapQuote::IsQuoteShown() const { return !m_pGrid->isHidden(); }
QString CSnapQuote::CellText(int column) const { return m_pGrid->GetCellText(0, column); }
// Shows and enables the label every time, because ShowCriteria(false) may have hidden it.
void CSnapQuote::SetStatus(const QString& text)
{
    m_pStatus->setText(text);
    m_pStatus->show();
    m_pStatus->setEnabled(true);
}

void CSnapQuote::ShowCriteria(bool on)
{
    for (QWidget* w : {static_cast<QWidget*>(m_pMarketType), static_cast<QWidget*>(m_pInstrument), static_cast<QWidget*>(m_pBookType),
                       static_cast<QWidget*>(m_pStatus)})
        w->setVisible(on);
    for (Criteria c : {Symbol, Series, SettlementDate, Strike, OptionType})
        m_pFields[c]->setVisible(on);
}

// The symbol is left as it is: ShowNormalCriteria writes it again, and short-descriptor mode
// clears it itself. Dropping the token makes sure a later Submit never sends an earlier contract.
void CSnapQuote::ResetCriteria()
{
    for (Criteria c : {Series, SettlementDate, Strike, OptionType})
        m_pFields[c]->clear();
    m_pStatus->clear();
    m_lToken = 0;
}

namespace {

// The symbol field completes from one of the session's lists: the lending market's symbols on
// the criteria line, the short descriptors in short-descriptor mode. Without the list, nothing.
void CompleteFrom(QLineEdit* field, QComboBox* list)
{
    // A completer is built once per field and then reused; each call only swaps its model, so
    // switching modes does not pile up completers.
    QCompleter* completer = field->completer();
    if (!completer) {
        completer = new QCompleter(field);
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        completer->setCompletionMode(QCompleter::InlineCompletion);
        field->setCompleter(completer);
    }
    completer->setModel(list ? list->model() : nullptr);
}

} // namespace

void CSnapQuote::ShowNormalCriteria()
{
    // Also the way out of short-descriptor mode: it undoes the fixed width, placeholder and left
    // margin set in CloseTask.
    m_bShortDescMode = false;
    // The symbol takes its own place on the line again.
    m_pFields[Symbol]->setMinimumWidth(0);
    m_pFields[Symbol]->setMaximumWidth(QWIDGETSIZE_MAX);
    m_pFields[Symbol]->setPlaceholderText(QString());
    if (QLayout* line = layout())
        line->setContentsMargins(2, 2, 2, 2);
    CompleteFrom(m_pFields[Symbol], gApp.m_pSymbolList2);
    const QString symbol = SessionText(9, 11);
    // With no symbol in the session record, the field shows the literal text "SYMBOL".
    m_pFields[Symbol]->setText(symbol.isEmpty() ? QStringLiteral("SYMBOL") : symbol);
    ShowCriteria(true);
    m_pGrid->hide();
}

void CSnapQuote::InitTask(int)
{
    // A quote still on display must not close the freshly opened criteria when its timer fires.
    KillTimer(kDisplayTimer);
    ResetCriteria();
    ShowNormalCriteria();
    // The primary inquiry window starts its criteria afresh when a snap quote opens.
    if (KzWindow* inquiry = gApp.GetTaskInfo(WindowType::ComInquiryWnd, 0).pWnd)
        inquiry->PostMessage(WM_RESET_TASK, 0, 0);
    CKovaPlusDB* db = GetKovaPlusDB();
    m_pInstrument->clear();
    // The lending market's instruments, known by their code: the exchange names them.
    // The store reports -2 after every full walk: the list it fills is the answer.
    LdbList<ldb_instrument_info> instruments;
    if (db)
        db->GetAllInstruments(instruments);
    // Each entry carries its instrument code as item data; null entries and codes below
    // kLendingInstrumentCode are skipped.
    for (const auto& i : instruments)
        if (i && i->instrument_id >= kLendingInstrumentCode)
            m_pInstrument->addItem(SnapFixed(i->instrument_name, sizeof i->instrument_name), int(i->instrument_id));
    m_pMarketType->clear();
    m_pBookType->clear();
    // Market type and book type each get a single entry, and only while market session 1 is logged
    // on. They are selected only when the session's market letter is "N", otherwise left with no
    // selection.
    if (gApp.m_MarketSession[1].m_bLoggedOn) {
        m_pMarketType->addItem(QStringLiteral("N"));
        m_pBookType->addItem(QStringLiteral("Regular Lot"));
        const bool normal = SessionText(0, 2) == QLatin1String("N");
        m_pMarketType->setCurrentIndex(normal ? 0 : -1);
        m_pBookType->setCurrentIndex(normal ? 0 : -1);
    }
    PresetFromRow();
    m_pFields[Symbol]->setFocus(Qt::OtherFocusReason);
}

void CSnapQuote::PresetFromRow()
{
    // The current row's contract when it is a lending one, whole, so that Enter asks for its
    // quote; otherwise the lending instrument while the lending market is the current one.
    const QString selected = SessionText(2, 7);
    // An instrument that is not among the listed lending ones gives -1 and falls to the else
    // branch.
    const int at = selected.isEmpty() ? -1 : m_pInstrument->findText(selected);
    if (at >= 0 && !SessionText(9, 11).isEmpty()) {
        m_pInstrument->setCurrentIndex(at);
        m_pFields[Series]->setText(SessionText(20, 3));
        m_pFields[SettlementDate]->setText(SessionText(23, 12));
    } else {
        // With no preset contract, the first lending instrument is chosen only when market 1 is
        // the current one; otherwise none.
        m_pInstrument->setCurrentIndex(gApp.m_nCurrentMarket == 1 && m_pInstrument->count() > 0 ? 0 : -1);
    }
}

bool CSnapQuote::FillCriteriaFromFields()
{
    // Cleared first, so every failed path below leaves no token for Submit to send.
    m_lToken = 0;
    CKovaPlusDB* db = GetKovaPlusDB();
    const QString instrument = m_pInstrument->currentText();
    ldb_instrument_info info{};
    // 0 when there is no store, no instrument chosen or no lookup hit; Submit then sends no
    // request, since 0 is below 51.
    m_nInstrumentCode = db && !instrument.isEmpty() && db->GetInstrumentInfo(instrument.toLatin1().constData(), &info) == 0
                            ? info.instrument_id
                            : 0;
    ldb_security_key key{};
    // Each text is cut before copying: the instrument to 6 characters, the symbol to 10 (the field
    // allows 15) and the series to 2.
    SnapCopy(key.instrument_name, sizeof key.instrument_name, instrument.left(6));
    SnapCopy(key.symbol, sizeof key.symbol, m_pFields[Symbol]->text().left(10));
    SnapCopy(key.series, sizeof key.series, m_pFields[Series]->text().left(2));
    // Expiry and strike start at -1 and the option type at "XX"; only the expiry is replaced, and
    // only when a settlement date was typed.
    key.expiry_date = -1;
    key.strike_price = -1;
    std::memcpy(key.option_type, "XX", 3);
    const QByteArray date = m_pFields[SettlementDate]->text().toLatin1();
    if (!date.isEmpty()) {
        uint16_t d[3] = {}, t[3] = {};
        key.expiry_date = int32_t(UtilTime::ParseHostDateTime(d, date.constData(), t, nullptr));
    }
    ldb_security_info s{};
    if (!db || db->IsValidSecurity(key, &s) != 0) {
        SetStatus(QStringLiteral("Not a valid contract"));
        return false;
    }
    m_lToken = s.token;
    // With no market type selected, the letter is "N", which Query turns into market type 1.
    m_strLetter = m_pMarketType->currentText().isEmpty() ? QStringLiteral("N") : m_pMarketType->currentText();
    TakeSecurityTexts(s);
    return true;
}

void CSnapQuote::TakeSecurityTexts(const ldb_security_info& s)
{
    m_strInstrument = SnapFixed(s.instrument_name, sizeof s.instrument_name);
    m_strSymbol = SnapFixed(s.symbol, sizeof s.symbol);
    m_strSeries = SnapFixed(s.series, sizeof s.series);
    char text[16] = {};
    // Without a positive expiry that formats, the date is the text "-1", which ShowQuote shows as
    // an empty cell.
    m_strDate = s.expiry_date > 0 && UtilTime::FormatHostDate(uint32_t(s.expiry_date), text) ? QString::fromLatin1(text)
                                                                                           : QStringLiteral("-1");
}

bool CSnapQuote::LookupShortDescriptor(const QString& text)
{
    CKovaPlusDB* db = GetKovaPlusDB();
    if (!db)
        return false;
    char description[16] = {};
    // The descriptor is cut to 15 characters and sent as a zero-padded 16-byte buffer.
    SnapCopy(description, sizeof description, text.left(15));
    // Market 0 is tried before market 1, and only logged-on markets are asked; the first market
    // that knows the descriptor wins.
    for (int market = 0; market < 2; ++market) {
        if (!gApp.m_MarketSession[market].m_bLoggedOn)
            continue;
        ldb_shortdescriptor_info sd{};
        const int16_t status = db->GetShortInfoShort(description, &sd, int16_t(market));
        // Not found, or the store refused its lock: this market knows no such descriptor now.
        if (status != 0)
            continue;
        ldb_security_info s{};
        // Found but with no security record: the lookup counts as found, but no token is set, and
        // Submit then falls back to the token it had before.
        if (db->GetSecurityInfo(sd.token, &s) != 0)
            return true;
        m_lToken = sd.token;
        static const char* const letters[] = {"", "N", "O", "D", "A", "S"};
        // Qualifiers 1 to 5 give the same letters that MarketTypeNumber maps back to 1 to 5; any
        // other qualifier gives an empty letter.
        m_strLetter = sd.qualifier >= 1 && sd.qualifier <= 5 ? QString::fromLatin1(letters[sd.qualifier]) : QString();
        TakeSecurityTexts(s);
        ldb_instrument_info info{};
        m_nInstrumentCode = db->GetInstrumentInfo(s.instrument_name, &info) == 0 ? info.instrument_id : 0;
        return true;
    }
    return false;
}

void CSnapQuote::Submit()
{
    if (m_bShortDescMode) {
        const QString text = m_pFields[Symbol]->text();
        if (text.isEmpty())
            return;
        // Kept so that a descriptor found without its security record leaves the strip on the
        // contract it already had.
        const int32_t before = m_lToken;
        m_lToken = 0;
        if (LookupShortDescriptor(text)) {
            if (m_lToken == 0)
                m_lToken = before;
            // The instrument code here may be left over from an earlier lookup when this one found
            // no security record.
            if (m_lToken && m_nInstrumentCode >= 51)
                Query();
        } else {
            SetStatus(QStringLiteral(" Short Descriptor Does Not Exist"));
        }
        return;
    }
    // Capital-market instruments (codes below 51) are not asked for.
    if (FillCriteriaFromFields() && m_lToken && m_nInstrumentCode >= 51)
        Query();
}

QString CSnapQuote::Indicator(int32_t token) const
{
    // Only the first two bytes are kept; a failed lookup gives an empty indicator cell.
    char indicator[4] = {};
    CKovaPlusDB* db = GetKovaPlusDB();
    if (!db || db->GetSecurityIndicator(token, indicator) != 0)
        return QString();
    return SnapFixed(indicator, 2);
}

void CSnapQuote::Query()
{
    CKovaPlusDB* db = GetKovaPlusDB();
    ldb_market_key key{};
    key.token = m_lToken;
    // Only book type 1 is read from the store.
    key.book_type = 1;
    ldb_market_info info{};
    if (db && db->MktInfoExistingInLDB(key, &info) == 0) {
        Quote q;
        q.indicator = Indicator(m_lToken);
        // The flag marks the buy side for values 1 and 3 and the sell side for 2 and 3: 3 gives
        // '#' on both sides, and 0 gives a blank on both.
        q.buyFlag = (info.total_buy_flag == 1 || info.total_buy_flag == 3) ? '#' : ' ';
        q.sellFlag = (info.total_buy_flag == 2 || info.total_buy_flag == 3) ? '#' : ' ';
        // Level 0 is shown as the best buy and level 5 as the best sell.
        q.buyQty = uint32_t(info.levels[0].quantity);
        q.buyPrice = info.levels[0].price;
        q.sellQty = uint32_t(info.levels[5].quantity);
        q.sellPrice = info.levels[5].price;
        q.lastTradedPrice = info.last_traded_price;
        q.change = info.net_change_ind;
        ldb_security_info s{};
        // An unknown letter counts as type 1; type 5 ("S") has no status slot here, so its status
        // is -1, as it is when the security lookup fails.
        const int type = std::max(1, MarketTypeNumber(m_strLetter));
        q.status = db->GetSecurityInfo(m_lToken, &s) == 0 && type <= 4 ? s.market[type - 1].status : -1;
        ShowQuote(q);
        return;
    }
    // Only market 1 is asked over the network; when it is logged off, the stored picture is all
    // there is.
    if (!gApp.m_MarketSession[1].m_bLoggedOn) {
        SetStatus(QStringLiteral("Data not available"));
        return;
    }
    const QByteArray request = SecurityMessages::SnapQuoteRequest(m_lToken, int16_t(MarketTypeNumber(m_strLetter)), m_strSymbol.toLatin1());
    const TASK_INFO net = gApp.GetNetworkWindow(NetworkWindowSlot::InteractiveZORA);
    if (!net.hWnd || !gApp.m_Utility.PostBlockToWindow(net.hWnd, static_cast<u16>(WM_HOST_REQUEST), 0, request.constData(),
                                                       static_cast<i16>(request.size()))) {
        SetStatus(QStringLiteral("Data not available"));
        return;
    }
    // The grid stays hidden until OnReply brings a quote; until then only this status shows.
    SetStatus(QStringLiteral("Your request is being processed.."));
}

void CSnapQuote::OnReply(int market, const uint8_t* data, std::size_t size)
{
    // Only snap-quote responses for market 1 with at least a full header are read; anything else
    // is ignored without a word.
    if (market != 1 || size < std::size_t(hostmsg::kHeaderSize) || hostmsg::GetTransactionCode(data) != TC_SNAP_QUOTE_RESPONSE)
        return;
    SnapQuoteReply r;
    if (!SecurityMessages::ReadSnapQuote(data, size, r)) {
        kz::WriteAppLog(QStringLiteral("Snap quote reply of %1 bytes dropped: too short for its quote").arg(size));
        return;
    }
    if (r.error != 0) {
        SetStatus(r.errorText);
        return;
    }
    Quote q;
    q.indicator = Indicator(r.token);
    q.status = r.status;
    q.buyFlag = r.buyFlag;
    q.sellFlag = r.sellFlag;
    q.change = r.lastTradeChange;
    q.buyQty = r.buyQty;
    q.buyPrice = r.buyPrice;
    q.sellQty = r.sellQty;
    q.sellPrice = r.sellPrice;
    q.lastTradedPrice = r.lastTradedPrice;
    // The check uses the current contract's instrument code and not the reply's token, so a reply
    // that arrives after the criteria moved to a capital-market instrument is dropped.
    if (m_nInstrumentCode >= 51)
        ShowQuote(q);
}

void CSnapQuote::ShowQuote(const Quote& q)
{
    // Session 1 is preferred, then session 0; with neither logged on it falls back to session 1.
    const int market = gApp.m_MarketSession[1].m_bLoggedOn ? 1 : (gApp.m_MarketSession[0].m_bLoggedOn ? 0 : 1);
    // System parameter 7 is taken as seconds: a value of 5 closes the quote after 5000 ms, through
    // WM_TIMER and CloseTask.
    SetTimer(kDisplayTimer, UINT(gApp.m_MarketSession[market].m_wSystemParams[7]) * 1000u);
    const double scale = gApp.m_fXFactor;
    // Column widths are scaled by the application's x factor: 85 at a factor of 1.5 becomes 127.
    auto width = [&](int col, int w) { m_pGrid->SetColumnWidth(col, int(w * scale), 0); };
    // A row left spanning by an earlier suspended quote is un-spanned before any non-suspended
    // quote is written.
    if (q.status != 3 && m_pGrid->GetRowSpanColumn(0) >= 0) {
        m_pGrid->SetCellText(0, 5, QString(), 0);
        m_pGrid->SetRowSpanColumn(0, -1);
        m_pGrid->RedrawRow(0, 1);
    }
    // All cells from 4 on are blanked first, so nothing from an earlier quote or from the
    // SUSPENDED text remains.
    for (int c = 4; c <= 16; ++c)
        m_pGrid->SetCellText(0, c, QString(), 0);
    width(0, 85);
    width(1, 35);
    width(2, 19);
    width(3, 55);
    m_pGrid->SetCellText(0, 0, m_strSymbol, 1);
    // A series of "XX", in any case, shows as an empty cell.
    m_pGrid->SetCellText(0, 1, m_strSeries.compare(QStringLiteral("XX"), Qt::CaseInsensitive) == 0 ? QString() : m_strSeries, 1);
    m_pGrid->SetCellText(0, 2, m_strLetter, 1);
    m_pGrid->SetCellText(0, 3, m_strInstrument, 1);
    // Status 3 writes only SUSPENDED in a wide column 5 that spans the rest of the row; prices are
    // not shown.
    if (q.status == 3) {
        width(5, 600);
        m_pGrid->SetCellText(0, 5, QStringLiteral("SUSPENDED"), 1);
        m_pGrid->SetRowSpanColumn(0, m_pGrid->GetColumnPosition(5));
    } else {
        const int widths[] = {70, 40, 15, 75, 75, 75, 80, 15, 65, 15};
        for (int c = 4; c <= 13; ++c)
            width(c, widths[c - 4]);
        m_pGrid->SetCellText(0, 4, m_strDate.compare(QStringLiteral("-1")) == 0 ? QString() : m_strDate, 1);
        m_pGrid->SetCellText(0, 5, q.indicator, 1);
        m_pGrid->SetCellText(0, 6, QString(QLatin1Char(q.buyFlag)), 1);
        m_pGrid->SetCellText(0, 7, QString::number(q.buyQty), 1);
        // Prices are in hundredths: 12345 shows as 123.45.
        m_pGrid->SetCellText(0, 8, QString::asprintf("%.2f", double(q.buyPrice) / 100.0), 1);
        m_pGrid->SetCellText(0, 9, QString::asprintf("%.2f", double(q.sellPrice) / 100.0), 1);
        m_pGrid->SetCellText(0, 10, QString::number(q.sellQty), 1);
        m_pGrid->SetCellText(0, 11, QString(QLatin1Char(q.sellFlag)), 1);
        m_pGrid->SetCellText(0, 12, QString::asprintf("%.2f", q.lastTradedPrice / 100.0), 1);
        m_pGrid->SetCellText(0, 13, QString(QLatin1Char(q.change)), 1);
        m_pGrid->SetRowSpanColumn(0, m_pGrid->GetColumnPosition(13));
        m_pGrid->SetGridLineColor(GridLineColour(), 1);
    }
    // The criteria line and the grid take turns on the strip; CloseTask brings the line back.
    ShowCriteria(false);
    m_pGrid->setGeometry(rect());
    m_pGrid->show();
    m_pGrid->setFocus(Qt::OtherFocusReason);
}

void CSnapQuote::CloseTask()
{
    // Esc steps through states. With the grid hidden and the strip in normal mode, it switches to
    // short-descriptor mode. Otherwise it goes back to the criteria line, and it also hides the
    // strip when it was already in short-descriptor mode.
    if (m_pGrid->isHidden() && !m_bShortDescMode) {
        m_bShortDescMode = true;
        // The symbol field alone, 20 pixels wider than on the criteria line and 10 from the left
        // edge, saying what it takes: not a bare field across the strip.
        const int width = m_pFields[Symbol]->width() + 20;
        ShowCriteria(false);
        m_pFields[Symbol]->clear();
        m_pFields[Symbol]->setFixedWidth(width);
        m_pFields[Symbol]->setPlaceholderText(QStringLiteral("Short Descriptor"));
        if (QLayout* line = layout())
            line->setContentsMargins(10, 2, 2, 2);
        CompleteFrom(m_pFields[Symbol], gApp.m_pShortDescList);
        m_pFields[Symbol]->show();
        m_pFields[Symbol]->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Read before ShowNormalCriteria clears short-descriptor mode.
    const bool leaving = m_bShortDescMode && m_pGrid->isHidden();
    KillTimer(kDisplayTimer);
    ResetCriteria();
    ShowNormalCriteria();
    // Back on the criteria line with the row's contract whole, so that Enter asks again.
    PresetFromRow();
    // Esc in the short-descriptor field closes the strip: the keyboard alone gets rid of it, and
    // F9 brings it back on the criteria line with its defaults.
    if (leaving)
        hide();
}

void CSnapQuote::ExportToCsv(const QString& path)
{
    // Row 0, columns 0 through 16: the whole row.
    m_pGrid->SelectRange(0, 0, 0, 16);
    // In file mode the returned mime data is not used, so it is deleted here.
    delete m_pGrid->CopyToFileOrClipboard(&path, 1);
}

void CSnapQuote::CopyToClipboard()
{
    m_pGrid->SelectRange(0, 0, 0, 16);
    m_pGrid->update();
    if (QMimeData* data = m_pGrid->CopyToFileOrClipboard(nullptr, 0))
        QApplication::clipboard()->setMimeData(data);
}

// Grid lines are hidden by painting them in the background colour, so lines that differ from the
// background count as shown.
bool CSnapQuote::IsGridShown() const { return m_pGrid->GetGridLineColor() != m_pGrid->GetBkColor(); }

void CSnapQuote::ApplyColours()
{
    // Must be read before SetBkColor below changes the colour it compares against, or a hidden
    // grid could come back.
    const bool shown = IsGridShown();
    QPalette p = palette();
    p.setColor(QPalette::Window, kz::controls::ToQColor(m_Colours.clrBack));
    p.setColor(QPalette::WindowText, kz::controls::ToQColor(m_Colours.clrText));
    setPalette(p);
    m_pGrid->SetTextColor(m_Colours.clrText);
    m_pGrid->SetBkColor(m_Colours.clrBack);
    m_pGrid->SetHighlightColorPair(m_Colours.clrText, m_Colours.clrBack, 0, nullptr, nullptr);
    m_pGrid->SetGridLineColor(shown ? GridLineColour() : m_Colours.clrBack, 1);
    update();
}

void CSnapQuote::contextMenuEvent(QContextMenuEvent*)
{
    QMenu* menu = BuildContextMenu();
    // The chosen action's data carries the command id that OnMenuCommand switches on.
    if (QAction* chosen = menu->exec(QCursor::pos()))
        OnMenuCommand(chosen->data().toInt());
    delete menu;
}

QMenu* CSnapQuote::BuildContextMenu()
{
    auto* menu = new QMenu(this);
    auto add = [&](int id, const QString& text) { menu->addAction(text)->setData(id); };
    add(51, QStringLiteral("System Config&uration"));
    menu->addSeparator();
    // A frameless window offers "Show Caption"; a framed one offers "Hide Caption".
    add(52, isWindow() && (windowFlags() & Qt::FramelessWindowHint) ? QStringLiteral("&Show Caption") : QStringLiteral("&Hide Caption"));
    // Grid, copy and export entries appear only while a quote is on display.
    if (!m_pGrid->isHidden()) {
        menu->addSeparator();
        add(53, IsGridShown() ? QStringLiteral("Hide &Grid") : QStringLiteral("Show &Grid"));
        menu->addSeparator();
        add(54, QStringLiteral("&Copy"));
        add(55, QStringLiteral("&Export"));
    }
    return menu;
}

void CSnapQuote::OnMenuCommand(int command)
{
    switch (command) {
    case 51:
        gApp.SelectColourPage(WindowType::SnapQuote, this);
        if (g_pTheApp)
            g_pTheApp->ShowSystemConfiguration();
        break;
    case 52: {
        const bool visible = isVisible();
        // Changing window flags hides the window in Qt, so a visible strip is shown again.
        setWindowFlag(Qt::FramelessWindowHint, !(windowFlags() & Qt::FramelessWindowHint));
        if (visible)
            show();
        break;
    }
    case 53: {
        const bool shown = IsGridShown();
        // Toggles the line colour between the background and the grid colour; see IsGridShown.
        m_pGrid->SetGridLineColor(shown ? m_Colours.clrBack : GridLineColour(), 1);
        break;
    }
    case 54: CopyToClipboard(); break;
    case 55: {
        const QString path = kz::ChooseSaveFile(this, QString(), QStringLiteral("SnapQuoteDataExport.csv"),
                                                          QStringLiteral("Comma Separated Value Files (*.csv)"));
        if (!path.isEmpty())
            ExportToCsv(path);
        break;
    }
    default: break;
    }
}

void CSnapQuote::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        CloseTask();
        return;
    }
    // Both the main Return key and the keypad Enter submit.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        Submit();
        return;
    }
    QWidget::keyPressEvent(e);
}

LRESULT CSnapQuote::OnControlNotify(WPARAM wParam, NMHDR* pHdr)
{
    // Only notifications from this strip's grid are handled; anything else returns 1.
    if (!pHdr || wParam != kSnapGridId)
        return 1;
    const auto* n = reinterpret_cast<GCNOTIFY*>(pHdr);
    // Key code 27 is Esc: in the grid it leaves the quote just as Esc does on the strip.
    if (int(pHdr->code) == GridNotify::KeyDown && n->value2 == 27)
        CloseTask();
    if (int(pHdr->code) == GridNotify::RButtonDown) {
        QMenu* menu = BuildContextMenu();
        if (QAction* chosen = menu->exec(QCursor::pos()))
            OnMenuCommand(chosen->data().toInt());
        delete menu;
    }
    // Key-down and right-button notifications return 0; all others return 1, whether or not
    // anything was done.
    return int(pHdr->code) == GridNotify::KeyDown || int(pHdr->code) == GridNotify::RButtonDown ? 0 : 1;
}

LRESULT CSnapQuote::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_OPEN_TASK: InitTask(int(wParam)); return 1;
    case WM_APPLY_COLOURS: ApplyColours(); return 0;
    case WM_DATA_BLOCK:
        CUtilBlocks::ConsumeDataBlock(wParam, lParam, [&](const unsigned char* data, std::size_t size) {
            // The low byte of wParam carries the market number that OnReply filters on.
            OnReply(int(wParam & 0xFF), data, size);
        });
        return 1;
    case WM_TIMER:
        // Only the display timer closes the quote; it is killed first so that it fires only once.
        if (wParam == kDisplayTimer) {
            KillTimer(kDisplayTimer);
            CloseTask();
        }
        return 0;
    default: return KzWindow::WindowProc(message, wParam, lParam);
    }
}
