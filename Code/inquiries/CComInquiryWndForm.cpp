// The criteria form of the inquiry windows: its fields, their layout per inquiry kind, the
// lists, the rules applied while the user types, the pre-fill from the selected security and
// the user's ids, and the criteria record read from it.
#include "inquiries/CComInquiryWnd.h"

#include "controls/CGEdit.h"
#include "controls/CGStatic.h"
#include "controls/ControlSession.h"
#include "localdb/UtilOrderRecord.h"
#include "inquiries/InquiryStrings.h"
#include "localdb/CKovaPlusDB.h"
#include "platform/KzMessageBox.h"
#include "session/CAppSession.h"
#include "shell/CMDIChild.h"
#include "shell/FrameFit.h"

#include <algorithm>
#include <cstring>

namespace {

// Builds and runs the criteria form of the inquiry windows: eleven caption columns over a row of
// edit fields, plus a second-leg row that the layout shown here always hides. OnCreate creates
// every caption and field once. InitTask then resets them for an inquiry kind in a fixed order:
// LayoutCriteria, FillCriteriaLists, PrefillFromSelection and FitCriteriaWidth. It ends by either
// showing the window or calling AutoSubmit. While the user types, Validate, ApplyEquityType,
// ApplyInstrumentType and FinishInstrumentType keep the market letter, the book type and the
// dependent fields consistent. BuildCriteria reads the fields into m_Criteria[0] and checks them
// through CheckCriteria, and SaveCriteria copies that record into m_SavedCriteria.
constexpr UINT kCentred = 0x1;
// Instrument ids at or above this value take the instrument path, with an enabled series and
// settlement date. Lower ids, and unknown names (-1), take the equity path, whose criteria carry
// "-1" as the settlement date.
constexpr int kFormLendingCode = 51;
// Vertical pixel bands for the caption row, the first field row and the second-leg row; Span turns
// each band into a rectangle ending one pixel above its bottom value.
constexpr int kCaptionTop = 31, kCaptionBottom = 47;
constexpr int kRowTop = 57, kRowBottom = 70;
constexpr int kLeg2Top = 80, kLeg2Bottom = 93;

// Column widths: a true `scaled` multiplies by the horizontal scale factor.
struct Column {
    const char* caption;
    double width;
    bool scaled;
};
// Indexed by column number, which is also the control id of each caption and of the first-leg
// field under it; widths are in pixels before scaling.
constexpr Column kColumns[11] = {
    {"Mkt", 30, true},         {"Instrument", 70, false}, {"Symbol", 90, true},     {"Series", 40, true},
    {"Settlement Date", 80, true}, {"Strike", 60, false},  {"Opt. Type", 22, false}, {"Book Type", 90, true},
    {"Auc No", 40, true},      {"Int", 50, true},         {"Div", 50, true},
};

// Left edges of the columns for gap scale s.
void ColumnLefts(double s, double out[11])
{
    // The screen's horizontal factor scales the scaled columns and the gaps alike, so the whole
    // row stretches with the screen.
    const double f = gApp.m_fXFactor;
    // Gap between columns; with f = 1 and s = 0.5 (market by order) it is 15, so Mkt starts at 15
    // and Instrument at 15 + 30 + 15 = 60.
    const double g = 30 * f * s;
    double left = g;
    for (int c = 0; c < 11; ++c) {
        if (c == 9)
            left = out[8]; // the interest column shares the auction number's left edge
        out[c] = left;
        // Column 9 restarts at out[8], so the running edge after Int is out[8] + 50·f + g, and Div
        // follows Int rather than Auc No.
        left += kColumns[c].width * (kColumns[c].scaled ? f : 1.0) + g;
    }
}

// Same scaling rule as ColumnLefts, so a column's width and the gap to the next column agree.
double ColumnWidth(int c) { return kColumns[c].width * (kColumns[c].scaled ? gApp.m_fXFactor : 1.0); }

QRect Span(double left, double right, int top, int bottom) { return QRect(QPoint(int(left), top), QPoint(int(right) - 1, bottom - 1)); }

// Maps a market type letter to its book type name; any other letter, including an empty one, gives
// null, and each caller tests for it.
const char* BookOfLetter(const QString& letter)
{
    if (letter == QLatin1String("N")) return "Regular Lot";
    if (letter == QLatin1String("D")) return "Retail Debt";
    if (letter == QLatin1String("O")) return "Odd Lot";
    if (letter == QLatin1String("A")) return "Auction";
    return nullptr;
}

// The reverse of BookOfLetter, except that "Regular Lot" and every unmatched name, empty included,
// give "N".
const char* LetterOfBook(const char* book)
{
    if (std::strcmp(book, "Auction") == 0) return "A";
    if (std::strcmp(book, "Retail Debt") == 0) return "D";
    if (std::strcmp(book, "Odd Lot") == 0) return "O";
    return "N";
}

// Copies at most `limit` characters of the text into the field; returns the length copied.
template <std::size_t N>
int ReadInto(char (&field)[N], const QString& text, std::size_t limit)
{
    const QByteArray bytes = text.toLatin1();
    // The length is the smallest of the text's bytes, the caller's limit and N - 1, so a
    // terminating zero always fits; a 12-character symbol with limit 10 copies 10.
    const std::size_t length = std::min<std::size_t>({std::size_t(bytes.size()), limit, N - 1});
    // The whole field is zeroed first, so whatever follows the copied bytes is zero-padded.
    std::memset(field, 0, N);
    std::memcpy(field, bytes.constData(), length);
    return int(length);
}

// Writes a fixed text into a form field the same way ReadInto does: zero-filled, at most N - 1
// characters.
template <std::size_t N>
void PutFormText(char (&field)[N], const char* text)
{
    std::memset(field, 0, N);
    std::memcpy(field, text, strnlen(text, N - 1));
}

// Instrument code of a name in the local database; -1 when unknown.
int InstrumentCode(const QString& name)
{
    // info starts zeroed; only a successful lookup supplies the id, and a failed one gives -1.
    ldb_instrument_info info{};
    return CComInquiryWnd::LookUpInstrument(name, info) ? info.instrument_id : -1;
}

// The security selection record: market type letter, instrument, symbol, series, settlement date.
struct Selection {
    QString letter, instrument, symbol, series, date;
};

// Splits the session's security record into fixed-width Latin-1 texts, each ending at its width or
// at its first zero byte.
Selection ReadSelection()
{
    // Zero-initialised, so any part of the record the session leaves unwritten reads as an empty
    // text.
    unsigned char record[UtilOrderRecord::kSecurityRecordLength] = {};
    UtilOrderRecord::GetSessionSecurityRecord(record);
    auto text = [&](int at, int width) {
        const char* p = reinterpret_cast<const char*>(record + at);
        return QString::fromLatin1(p, qsizetype(strnlen(p, std::size_t(width))));
    };
    // Byte ranges: letter 0–1, instrument 2–8, symbol 9–19, series 20–22, settlement date 23–34.
    return {text(0, 2), text(2, 7), text(9, 11), text(20, 3), text(23, 12)};
}

} // namespace

// --- Creation -------------------------------------------------------------------------------------

void CComInquiryWnd::OnCreate()
{
    // Fields are created at gap scale 1; LayoutColumns later re-places them with m_fScale for the
    // inquiry kind.
    double lefts[11];
    ColumnLefts(1.0, lefts);
    const double f = gApp.m_fXFactor;
    // Caption c gets control id c. Only columns 0–7 (Mkt to Book Type) start visible; Auc No, Int
    // and Div wait for LayoutCriteria.
    for (int c = 0; c < 11; ++c)
        CreateStatic(QString::fromLatin1(kColumns[c].caption), kCentred | (c < 8 ? WS_VISIBLE : 0),
                     Span(lefts[c], lefts[c] + ColumnWidth(c), kCaptionTop, kCaptionBottom), this, 0, m_crCaptionText,
                     m_crCaptionBk, c);
    // The leg captions take ids 18 and 19 and are created without WS_VISIBLE; LayoutCriteria hides
    // them again on each opening.
    CreateStatic(QStringLiteral("Leg 1"), kCentred, Span(30 * f, 60 * f + 7, kRowTop, kRowBottom), this, 0,
                 m_crCaptionText, m_crCaptionBk, 18);
    CreateStatic(QStringLiteral("Leg 2"), kCentred, Span(30 * f, 60 * f + 7, kLeg2Top, kLeg2Bottom), this, 0,
                 m_crCaptionText, m_crCaptionBk, 19);
    // At least 800 wide, so the status line and the centred 300-pixel title (x = width/2 − 150)
    // are placed sensibly even before the view is sized.
    const int width = std::max(this->width(), 800);
    CreateStatic(QString(), kCentred | WS_VISIBLE, QRect(0, 108, width, 13), this, 0, m_crStatusText, m_crStatusBk,
                 kStatusStatic);
    CreateStatic(QString(), kCentred | WS_VISIBLE, QRect(width / 2 - 150, 5, 300, 16), this, 0, m_crCaptionText,
                 m_crCaptionBk, kTitleStatic);
    CreateCriteriaFields(lefts);
    // Runs after every caption, status line and field exists, so it sees them all.
    ApplyColours();
}

void CComInquiryWnd::CreateCriteriaFields(const double (&lefts)[11])
{
    const double f = gApp.m_fXFactor;
    // One row per field id: column under which it sits, edit kind, extra styles, maximum length (0
    // keeps the default), initial text, visibility, enabled state and completion flag.
    struct FieldLayout {
        int column;
        int kind;
        UINT style;
        int limit;
        const char* text;
        bool shown;
        bool enabled;
        int completion;
    };
    constexpr UINT U = ES_UPPERCASE;
    // Ids 0–10 are the first-leg fields in column order; ids 11–17 repeat columns 1–7 for the
    // second leg and all start hidden.
    const FieldLayout fieldLayouts[kCriteriaCount] = {
        {0, CGEdit::KindList, U, 0, "N", true, true, 0},
        {1, CGEdit::KindList, U, 0, "", true, true, 1},
        {2, CGEdit::KindNone, U, 10, "SYMBOL", true, true, 1},
        {3, CGEdit::KindAlnum, U, 2, "", true, false, 0},
        {4, CGEdit::KindDate, U, 0, "DDMMMYYYY", true, true, 0},
        {5, CGEdit::KindFixedDecimal, U, 10, "", true, false, 0},
        {6, CGEdit::KindList, U, 0, "", true, false, 0},
        {7, CGEdit::KindList, 0, 0, "", true, true, 0},
        {8, CGEdit::KindDigits, U, 4, "", false, true, 0},
        {9, CGEdit::KindDecimal, U, 5, "", false, true, 0},
        {10, CGEdit::KindDecimal, U | ES_AUTOHSCROLL, 9, "", false, true, 0},
        {1, CGEdit::KindList, U, 0, "", false, true, 1},
        {2, CGEdit::KindNone, U, 10, "SYMBOL", false, true, 1},
        {3, CGEdit::KindAlnum, U, 0, "", false, false, 0},
        {4, CGEdit::KindDate, U, 0, "DDMMMYYYY", false, true, 0},
        {5, CGEdit::KindFixedDecimal, U, 10, "", false, false, 0},
        {6, CGEdit::KindList, U, 0, "", false, false, 0},
        {7, CGEdit::KindList, 0, 0, "", false, true, 0},
    };
    for (int i = 0; i < kCriteriaCount; ++i) {
        const FieldLayout& s = fieldLayouts[i];
        // Second-leg fields sit in the lower row band.
        const bool secondLeg = i >= 11;
        double left = lefts[s.column];
        double right = left + ColumnWidth(s.column);
        // The market type field is much narrower than its column: with f = 1.5 it spans 20 + 6 =
        // 26 pixels.
        if (i == FMarketType)
            right = left + 20 + 4 * f;
        int top = secondLeg ? kLeg2Top : kRowTop;
        int bottom = secondLeg ? kLeg2Bottom : kRowBottom;
        if (i == FAuctionNo)
            bottom = top + 1; // created flat; the layout of a kind that shows it gives it its height
        // Visibility and enabled state come from the table, on top of the row's own style.
        const UINT style = s.style | (s.shown ? WS_VISIBLE : 0) | (s.enabled ? 0 : WS_DISABLED);
        // The instrument takes only names of its list, typed as letters and digits.
        // The market type takes a typed letter as well as its list's stepping.
        const int typed = (i == FInstrument || i == 11 || i == FMarketType) ? CGEdit::KindAlnum : -1;
        CreateEdit(QString::fromLatin1(s.text), style, Span(left, right, top, bottom), this, i, UINT(s.kind), 1,
                   s.completion, typed);
        // The settings below need a CGEdit; a control of another class keeps its defaults.
        auto* edit = qobject_cast<CGEdit*>(GetControl(i));
        if (!edit)
            continue;
        if (s.limit > 0)
            edit->setMaxLength(s.limit);
        // Both instrument fields accept only names already in their lists.
        if (i == FInstrument || i == 11)
            edit->SetListOnly(1);
        if (i == FInterest)
            edit->SetDecimalDigits(2, 2);
        // All fields share the session's size-8 font when one exists.
        if (QFont* font = kz::controls::ControlSession::Font(8))
            edit->setFont(*font);
    }
}

// --- Opening --------------------------------------------------------------------------------------

BOOL CComInquiryWnd::InitTask(int kind, LPARAM)
{
    // These members are reset before anything else, so a reopened window keeps nothing from its
    // last inquiry kind.
    m_fScale = 1.0f;
    m_nInstrumentCode = -1;
    m_bInquiryFailed = 0;
    m_nInquiryKind = kind;
    // Every field is emptied and hidden; LayoutCriteria then shows those that the kind uses.
    for (int i = 0; i < kCriteriaCount; ++i) {
        SetFieldText(i, QString());
        ShowField(i, false);
    }
    std::memset(m_szStatus, 0, sizeof m_szStatus);
    // Captions 0–10 are hidden for the same reason.
    for (int c = 0; c <= 10; ++c)
        if (CGStatic* s = GetStatic(c))
            s->hide();
    std::memset(m_Criteria, 0, sizeof m_Criteria);
    std::memset(m_SavedCriteria, 0, sizeof m_SavedCriteria);
    // Market by order and market inquiry use half-width gaps; with f = 1 the gap is 15 pixels
    // instead of 30.
    m_fScale = (kind == MarketByOrder || kind == MarketInquiry) ? 0.5f : 1.0f;
    // The caption and layout come first because the list fills and the pre-fill below overwrite
    // texts that the layout sets.
    SetInquiryCaption();
    LayoutCriteria();
    // Only FillInstrumentList can fail here (no instruments); the window then stops before
    // focusing or pre-filling.
    if (!FillCriteriaLists())
        return FALSE;
    FocusField(FMarketType);
    // Market by order completes symbols from market 0 and the other kinds from market 1;
    // FinishInstrumentType may change this later.
    SetSymbolCompletion(kind == MarketByOrder ? 0 : 1);
    SetStatusText(0);
    // The pre-fill needs the lists already filled, because it selects list entries by name.
    PrefillFromSelection();
    // 1 when there is no parent frame or the frame shows a caption.
    m_bCaptionShown = (!GetParentFrame() || GetParentFrame()->HasCaption()) ? 1 : 0;
    // Runs last, so the visible set and the texts are final when the widest field is measured.
    FitCriteriaWidth();
    // Market by price and market inquiry are submitted at once; every other kind is shown and
    // waits for the user.
    if (kind != MarketByPrice && kind != MarketInquiry) {
        ShowTask(true);
        return TRUE;
    }
    return AutoSubmit();
}

void CComInquiryWnd::SetInquiryCaption()
{
    const QString title = KindTitle(m_nInquiryKind);
    SetCaption(title);
    if (CGStatic* s = GetStatic(kTitleStatic)) {
        s->setText(title);
        // Outstanding orders gets a wider title band, 260·f to 560·f, 20 pixels high.
        if (m_nInquiryKind == OutstandingOrders) {
            const double f = gApp.m_fXFactor;
            s->setGeometry(Span(260 * f, 560 * f, 5, 25));
        }
    }
    if (CMDIChild* frame = GetParentFrame())
        frame->setWindowTitle(title);
}

// The criteria's columns are placed by the screen's width, the frame's limits by another
// system's: the frame grows until the last shown field lies inside it.
void CComInquiryWnd::FitCriteriaWidth()
{
    // Takes the rightmost edge of the visible direct-child edits and captions. The status and
    // title lines are skipped because they span the view's own width.
    int right = 0;
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!w->isVisibleTo(this) || w == GetStatic(kStatusStatic) || w == GetStatic(kTitleStatic))
            continue;
        if (!qobject_cast<CGEdit*>(w) && !qobject_cast<CGStatic*>(w))
            continue;
        right = std::max(right, w->geometry().right() + 1);
    }
    // The frame only grows, with 8 pixels of margin: a field ending at 812 in an 800-wide view
    // asks for 820.
    if (right > width())
        kz::GrowFrameForView(this, QSize(right + 8, height()));
}

// Re-places captions 0–10 and first-leg fields 0–10 at the current gap scale m_fScale, with
// heights raised to fit their fonts.
void CComInquiryWnd::LayoutColumns()
{
    double lefts[11];
    ColumnLefts(m_fScale, lefts);
    const double f = gApp.m_fXFactor;
    for (int c = 0; c <= 10; ++c) {
        const double right = lefts[c] + ColumnWidth(c);
        if (CGStatic* s = GetStatic(c)) {
            // A caption wider than its column takes the gap up to the next column's caption.
            const double room = c < 10 && lefts[c + 1] > lefts[c] ? lefts[c + 1] - 2 : right;
            const double needed = lefts[c] + kz::TextCellWidth(s->font(), s->text(), 0);
            const int height = std::max(kCaptionBottom - kCaptionTop, kz::TextRowHeight(s->font()) - 2);
            // A caption is never narrower than its column. With left 200, right 240 and the next
            // column at 255, a 60-pixel text ends at min(260, 253) = 253.
            s->setGeometry(Span(lefts[c], std::max(right, std::min(needed, room)), kCaptionTop, kCaptionTop + height));
        }
        if (QWidget* w = GetControl(c)) {
            // The market type field is inset 7.5·f from its column's left edge, while its right
            // edge stays at the fixed narrow width used at creation.
            const double left = c == FMarketType ? lefts[c] + 7.5 * f : lefts[c];
            const double fieldRight = c == FMarketType ? lefts[c] + 20 + 4 * f : right;
            // As high as a line of the field's font with the edit's own margins.
            const int height = std::max(kRowBottom - kRowTop, kz::TextRowHeight(w->font()));
            w->setGeometry(Span(left, fieldRight, kRowTop, kRowTop + height));
        }
    }
    // The status line keeps its width and position and gains height only when its font needs it.
    if (CGStatic* status = GetStatic(kStatusStatic)) {
        const QRect r = status->geometry();
        status->setGeometry(r.x(), r.y(), r.width(), std::max(r.height(), kz::TextRowHeight(status->font())));
    }
}

void CComInquiryWnd::LayoutCriteria()
{
    LayoutColumns();
    const int kind = m_nInquiryKind;
    // Caption i and field i share the id for columns 0–10, so each call shows or hides a whole
    // column.
    auto show = [this](int from, int to, bool on) {
        for (int i = from; i <= to; ++i) {
            ShowField(i, on);
            if (CGStatic* s = GetStatic(i))
                s->setVisible(on);
        }
    };
    auto set = [this](int field, const char* text, bool enabled) {
        SetFieldText(field, QString::fromLatin1(text));
        EnableField(field, enabled);
    };
    // Market by order uses Mkt to Auc No, hides Int and Div, starts on letter "A" with auction
    // number "0", and is the only kind with an enabled series.
    if (kind == MarketByOrder) {
        show(0, 8, true);
        show(9, 10, false);
        SetFieldText(FMarketType, QStringLiteral("A"));
        set(FSeries, "SE", true);
        set(FSettlement, "", false);
        set(FStrike, "", false);
        set(FOptionType, "", false);
        set(FAuctionNo, "0", true);
    } else if (kind == MarketInquiry) {
        // Market inquiry hides Book Type and Auc No and shows Int and Div, but both stay disabled,
        // with Div showing "0".
        show(0, 6, true);
        show(7, 8, false);
        show(9, 10, true);
        SetFieldText(FMarketType, QStringLiteral("N"));
        set(FSeries, "", false);
        set(FSettlement, "DDMMMYYYY", true);
        set(FStrike, "", false);
        set(FOptionType, "", false);
        set(FInterest, "", false);
        set(FDividend, "0", false);
    } else {
        // The remaining kinds show Book Type except previous trades and the activity log; Auc No,
        // Int and Div stay hidden.
        show(0, 6, true);
        show(7, 7, kind != PreviousTrades && kind != ActivityLog);
        show(8, 10, false);
        SetFieldText(FMarketType, QStringLiteral("N"));
        set(FSeries, "", false);
        set(FSettlement, "DDMMMYYYY", true);
        set(FStrike, "", false);
        set(FOptionType, "", false);
    }
    // Every kind hides the leg captions and the second-leg fields.
    for (int s = 18; s <= 19; ++s)
        if (CGStatic* st = GetStatic(s))
            st->hide();
    for (int i = 11; i < kCriteriaCount; ++i)
        ShowField(i, false);
}

BOOL CComInquiryWnd::FillCriteriaLists()
{
    // Short-circuits at the first failing fill; the instrument message has then already been
    // shown.
    if (!FillMarketTypeList() || !FillInstrumentList(FInstrument) || !FillBookTypeList(FBookType))
        return FALSE;
    // These placeholders are the texts that CheckCriteria counts as not entered.
    SetFieldText(FSymbol, QStringLiteral("SYMBOL"));
    SetFieldText(FSeries, QStringLiteral("SE"));
    SetFieldText(FSettlement, QStringLiteral("DDMMMYYYY"));
    return TRUE;
}

BOOL CComInquiryWnd::FillMarketTypeList()
{
    ClearEditList(FMarketType);
    const auto letters = CAppSession::GetVocabulary(Vocabulary::MarketTypes);
    // Each letter's item data is its position in the session vocabulary.
    for (std::size_t i = 0; i < letters.size(); ++i)
        AddEditListItem(FMarketType, QString::fromLatin1(letters[i]), UINT(i));
    SetEditListOption(FMarketType, 1);
    // Market by order starts on "A" and every other kind on "N".
    CompleteEditFromList(FMarketType, m_nInquiryKind == MarketByOrder ? QStringLiteral("A") : QStringLiteral("N"));
    return TRUE;
}

BOOL CComInquiryWnd::FillInstrumentList(int index)
{
    LdbList<ldb_instrument_info> instruments;
    // Without a database the list stays empty, so the message below is shown and the fill fails.
    if (gApp.m_pDB)
        gApp.m_pDB->GetAllInstruments(instruments);
    ClearEditList(index);
    if (instruments.empty()) {
        kz::MessageBox(InquiryString(61439), QStringLiteral("KOVAZORA"), MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    // For market by order, each record overwrites the choice, so the last record's id decides; a
    // last id of 30 selects "EQUITY".
    QString selected = QStringLiteral("ZORINS");
    for (const auto& rec : instruments) {
        // Names are at most 7 bytes and end at the first zero byte.
        const QString name = QString::fromLatin1(rec->instrument_name, qsizetype(strnlen(rec->instrument_name, 7)));
        AddEditListItem(index, name, UINT(rec->instrument_id));
        if (m_nInquiryKind == MarketByOrder)
            selected = rec->instrument_id < kFormLendingCode ? QStringLiteral("EQUITY") : QStringLiteral("ZORINS");
    }
    CompleteEditFromList(index, selected);
    // When the current market is 1, market by price and market inquiry always start on "ZORINS"
    // with the instrument-type field states.
    if ((m_nInquiryKind == MarketByPrice || m_nInquiryKind == MarketInquiry) && CurrentMarket() == 1) {
        CompleteEditFromList(index, QStringLiteral("ZORINS"));
        ApplyInstrumentType(1);
    }
    SetEditListOption(index, 1);
    return TRUE;
}

BOOL CComInquiryWnd::FillBookTypeList(int index)
{
    ClearEditList(index);
    const auto books = CAppSession::GetVocabulary(Vocabulary::Books);
    for (std::size_t i = 0; i < books.size(); ++i) {
        const QString book = QString::fromLatin1(books[i]);
        bool take = true;
        // Each kind takes a subset of the session's books; kinds not listed take them all. Item
        // data keeps the vocabulary index, even for filtered lists.
        switch (m_nInquiryKind) {
        case MarketByOrder: take = book == QLatin1String("Odd Lot") || book == QLatin1String("Auction"); break;
        case MarketByPrice: take = book == QLatin1String("Regular Lot") || book == QLatin1String("Retail Debt"); break;
        case MarketInquiry:
            take = book == QLatin1String("Regular Lot") || book == QLatin1String("Odd Lot") ||
                   book == QLatin1String("Retail Debt");
            break;
        default: break;
        }
        if (take)
            AddEditListItem(index, book, UINT(i));
    }
    // Market by order starts on "Auction", whose entry its filtered list contains, and the others
    // on "Regular Lot".
    CompleteEditFromList(index, m_nInquiryKind == MarketByOrder ? QStringLiteral("Auction") : QStringLiteral("Regular Lot"));
    SetEditListOption(index, 1);
    return TRUE;
}

void CComInquiryWnd::PrefillFromSelection()
{
    Selection sel = ReadSelection();
    const int kind = m_nInquiryKind;
    const bool spread = kind == SpreadMarketByPrice || kind == SpreadOutstandingOrders || kind == SpreadActivityLog;
    // A record with letter "S" is used only by the spread kinds; for others it is dropped, and its
    // empty symbol stops the pre-fill below.
    if (!spread && sel.letter == QLatin1String("S"))
        sel = Selection{};
    // Market by order accepts only an equity-family instrument with letter "O" or "A". Otherwise
    // it shows status 61220 and leaves the form as laid out; an empty instrument skips this test.
    if (kind == MarketByOrder && !sel.instrument.isEmpty()) {
        static const char* const kEquities[] = {"EQUITY", "PREFSH", "DEBNTR", "WARRNT", "MISC"};
        bool equity = false;
        for (const char* e : kEquities)
            equity = equity || sel.instrument == QLatin1String(e);
        if (!equity || (sel.letter != QLatin1String("O") && sel.letter != QLatin1String("A"))) {
            SetStatusText(61220);
            return;
        }
    }
    if (sel.symbol.isEmpty())
        return;
    // An unknown instrument gives -1 and so takes the equity path below.
    const int code = InstrumentCode(sel.instrument);
    SetFieldText(FMarketType, sel.letter);
    CompleteEditFromList(FInstrument, sel.instrument);
    SetFieldText(FSymbol, sel.symbol);
    const char* book = BookOfLetter(sel.letter);
    if (book)
        CompleteEditFromList(FBookType, QString::fromLatin1(book));
    const QString bookText = book ? QString::fromLatin1(book) : QString();
    // Market by price turns an auction or odd-lot selection into letter "N" and a retail debt one
    // into "D"; a regular-lot selection keeps the record's letter.
    if (kind == MarketByPrice) {
        if (bookText == QLatin1String("Auction") || bookText == QLatin1String("Odd Lot"))
            SetFieldText(FMarketType, QStringLiteral("N"));
        else if (bookText == QLatin1String("Retail Debt"))
            SetFieldText(FMarketType, QStringLiteral("D"));
    } else if (kind == MarketInquiry) {
        // Market inquiry takes "D", "O" or "N" from the book alone, so an "A" record ends as "N".
        SetFieldText(FMarketType, bookText == QLatin1String("Retail Debt") ? QStringLiteral("D")
                                  : bookText == QLatin1String("Odd Lot")   ? QStringLiteral("O")
                                                                           : QStringLiteral("N"));
    }
    // The type is applied before the record's texts, because ApplyInstrumentType and
    // ApplyEquityType reset the series (and dates) to placeholders that would otherwise replace
    // them.
    if (code >= kFormLendingCode) {
        ApplyInstrumentType(1);
        SetFieldText(FSeries, sel.series);
        SetFieldText(FSettlement, sel.date);
    } else {
        ApplyEquityType(1);
        SetFieldText(FSeries, sel.series);
    }
}

// --- Typing ---------------------------------------------------------------------------------------

void CComInquiryWnd::Validate(UINT index)
{
    switch (int(index)) {
    // Any change of letter clears the auction number and enables it only for "A"; a known letter
    // also sets the book type's text.
    case FMarketType: {
        const QString letter = FieldText(FMarketType);
        SetFieldText(FAuctionNo, QString());
        EnableField(FAuctionNo, letter == QLatin1String("A"));
        if (const char* book = BookOfLetter(letter))
            SetFieldText(FBookType, QString::fromLatin1(book));
        break;
    }
    // A name that is not in the database leaves every field as it is.
    case FInstrument: {
        const int code = InstrumentCode(FieldText(FInstrument));
        if (code < 0)
            break;
        if (code >= kFormLendingCode)
            ApplyInstrumentType(1);
        else
            ApplyEquityType(1);
        break;
    }
    case FBookType: {
        const QString book = FieldText(FBookType);
        // These mappings mirror LetterOfBook, so the letter shown and the letter BuildCriteria
        // sends agree.
        if (book == QLatin1String("Odd Lot")) {
            SetFieldText(FMarketType, QStringLiteral("O"));
            SetFieldText(FAuctionNo, QString());
            EnableField(FAuctionNo, false);
        } else if (book == QLatin1String("Retail Debt")) {
            SetFieldText(FMarketType, QStringLiteral("D"));
        } else if (book == QLatin1String("Auction")) {
            SetFieldText(FMarketType, QStringLiteral("A"));
            const bool mbo = m_nInquiryKind == MarketByOrder;
            SetFieldText(FAuctionNo, mbo ? QStringLiteral("0") : QString());
            EnableField(FAuctionNo, mbo);
        } else {
            SetFieldText(FMarketType, QStringLiteral("N"));
        }
        break;
    }
    default: break;
    }
}

void CComInquiryWnd::ApplyEquityType(int flag)
{
    // Flag 1 resets the series to its placeholder and clears and disables strike, option type and
    // settlement date; any other flag only finishes.
    if (flag == 1) {
        SetFieldText(FSeries, QStringLiteral("SE"));
        EnableField(FSeries, true);
        for (int f : {int(FStrike), int(FOptionType), int(FSettlement)}) {
            SetFieldText(f, QString());
            EnableField(f, false);
        }
    }
    FinishInstrumentType(0);
}

void CComInquiryWnd::ListLendingTypes(int market, std::initializer_list<QString> books, int bookOption)
{
    // Both lists are emptied even when the market is not 1, in which case they stay empty.
    ClearEditList(FMarketType);
    ClearEditList(FBookType);
    if (market != 1)
        return;
    // Market 1 gets the single letter "N" and the given books, with item data 0, 1, 2 and so on,
    // in order.
    AddEditListItem(FMarketType, QStringLiteral("N"), 0);
    CompleteEditFromList(FMarketType, QStringLiteral("N"));
    int index = 0;
    for (const QString& book : books)
        AddEditListItem(FBookType, book, index++);
    // A negative option leaves the book list's option unset.
    if (bookOption >= 0)
        SetEditListOption(FBookType, bookOption);
    // The first book given becomes the selection.
    if (books.size() > 0)
        CompleteEditFromList(FBookType, *books.begin());
}

void CComInquiryWnd::SetSymbolCompletion(int market)
{
    // Typing a symbol completes it from the symbols of the instrument's market.
    m_nSymbolListMarket = market == 0 ? 0 : 1;
    QComboBox* list = kz::controls::ControlSession::SymbolList(m_nSymbolListMarket);
    // The first-leg and second-leg symbol fields complete from the same list.
    for (int f : {int(FSymbol), kSecondLegSymbol})
        if (auto* edit = qobject_cast<CGEdit*>(GetControl(f)))
            edit->SetLookupSource(list);
}

bool CComInquiryWnd::LookUpInstrument(const QString& name, ldb_instrument_info& info)
{
    // The key holds at most 6 name bytes and is zero-padded to 8; a zero byte inside the name ends
    // it early.
    char key[8] = {};
    const QByteArray bytes = name.toLatin1().left(6);
    std::memcpy(key, bytes.constData(), strnlen(bytes.constData(), std::size_t(bytes.size())));
    // Without a database no name is known; ValidateInstrument returning 0 counts as found.
    return gApp.m_pDB && gApp.m_pDB->ValidateInstrument(key, &info) == 0;
}

bool CComInquiryWnd::ValidateKnownInstrument(UINT field, const QString& name)
{
    ldb_instrument_info info{};
    if (!LookUpInstrument(name, info))
        return false;
    // The qualified call runs this class's Validate, even where a derived class overrides it.
    CComInquiryWnd::Validate(field);
    return true;
}

int CComInquiryWnd::IsLendingInstrument(const QString& name)
{
    ldb_instrument_info info{};
    // Uses the same threshold as kFormLendingCode; an unknown name gives 0.
    return LookUpInstrument(name, info) && info.instrument_id >= 51 ? 1 : 0;
}

void CComInquiryWnd::TakeInstrumentMarket(const QString& instrument, bool presetting, int dealerField,
                                          const QString& completion, int& market)
{
    auto* dealer = qobject_cast<CGEdit*>(GetControl(UINT(dealerField)));
    // Outside presetting, the market follows the name alone and no field changes.
    if (!presetting) {
        market = IsLendingInstrument(instrument);
        return;
    }
    // With no name, the current market decides; market 1 also selects "ZORINS" and limits the
    // dealer field to 5 characters.
    if (instrument.isEmpty()) {
        market = CurrentMarket();
        if (market == 1) {
            CompleteEditFromList(FInstrument, QStringLiteral("ZORINS"));
            if (dealer)
                dealer->setMaxLength(5);
            ApplyInstrumentType(1);
        }
        SetFieldText(FSymbol, QStringLiteral("SYMBOL"));
        return;
    }
    const int named = IsLendingInstrument(instrument);
    if (named == 1 && dealer)
        dealer->setMaxLength(5);
    // The named market is taken only when its session is logged on; the completion text, if given,
    // is what gets selected.
    if (gApp.m_MarketSession[named].m_bLoggedOn) {
        market = named;
        CompleteEditFromList(FInstrument, completion.isEmpty() ? instrument : completion);
        return;
    }
    // Otherwise it falls back to the empty-name case, which returns without recursing, and then
    // reports status 65121.
    TakeInstrumentMarket(QString(), presetting, dealerField, completion, market);
    SetStatusLine(InquiryString(65121));
}

void CComInquiryWnd::ApplyInstrumentType(int flag)
{
    // Flag 1 resets the series placeholder, clears strike and option type, and re-enables the
    // settlement date with its placeholder.
    if (flag == 1) {
        SetFieldText(FSeries, QStringLiteral("SE"));
        EnableField(FSeries, true);
        for (int f : {int(FStrike), int(FOptionType)}) {
            SetFieldText(f, QString());
            EnableField(f, false);
        }
        SetFieldText(FSettlement, QStringLiteral("DDMMMYYYY"));
        EnableField(FSettlement, true);
    }
    FinishInstrumentType(1);
}

void CComInquiryWnd::FinishInstrumentType(int market)
{
    // Market inquiry always clears and disables interest and dividend after a type change.
    if (m_nInquiryKind == MarketInquiry)
        for (int f : {int(FInterest), int(FDividend)}) {
            SetFieldText(f, QString());
            EnableField(f, false);
        }
    // For market by order, the auction number follows the book type: "0" and enabled for
    // "Auction", otherwise empty and disabled.
    if (m_nInquiryKind == MarketByOrder) {
        const bool auction = FieldText(FBookType) == QLatin1String("Auction");
        SetFieldText(FAuctionNo, auction ? QStringLiteral("0") : QString());
        EnableField(FAuctionNo, auction);
    }
    // The equity path passes 0 and the instrument path 1, which selects the symbol list to
    // complete from.
    SetSymbolCompletion(market);
}

// --- The user's ids -------------------------------------------------------------------------------

namespace {

void FillIds(CComInquiryWnd& w, const CMarketSession& ms, int member, int branch, int user)
{
    // The broker id is read up to its array size, so it needs no terminating zero.
    w.SetFieldText(member, QString::fromLatin1(ms.m_szBrokerId, qsizetype(strnlen(ms.m_szBrokerId, sizeof ms.m_szBrokerId))));
    w.SetFieldText(branch, QString::number(ms.m_nBranchId));
    // While the manager type is nonzero, the acting user id is shown instead of the user's own id.
    w.SetFieldText(user, QString::number(ms.m_nManagerType != 0 ? ms.m_lActingUserId : ms.m_lUserId));
}

} // namespace

void CComInquiryWnd::FillUserFieldsCM(int memberField, int branchField, int userField)
{
    FillUserFieldsOf(0, memberField, branchField, userField);
}

void CComInquiryWnd::FillUserFieldsZORA(int memberField, int branchField, int userField)
{
    FillUserFieldsOf(1, memberField, branchField, userField);
}

void CComInquiryWnd::FillUserFieldsOf(int market, int memberField, int branchField, int userField)
{
    // Any nonzero market reads the session of market 1.
    const CMarketSession& ms = gApp.m_MarketSession[market == 0 ? 0 : 1];
    FillIds(*this, ms, memberField, branchField, userField);
    const bool manager = ms.m_nManagerType != 0;
    auto all = [&](bool on) {
        for (int f : {memberField, branchField, userField})
            EnableField(f, on);
    };
    // The ids are always filled first; the user type then decides which fields stay editable, and
    // it may clear them.
    switch (ms.m_nUserType) {
    // Type 0 can edit the ids only as a manager.
    case 0: all(manager); break;
    // Types 1 and 2 start from empty ids that they must type in.
    case 1:
    case 2:
        for (int f : {memberField, branchField, userField})
            SetFieldText(f, QString());
        all(true);
        break;
    case 4:
        // The session keeps no user category: a corporate manager is taken as one of the
        // categories that keep the member field only when a manager signed on.
        EnableField(memberField, manager);
        EnableField(branchField, true);
        EnableField(userField, true);
        break;
    // Type 5 can change the member and branch only as a manager; other types keep the fields'
    // current enabled state.
    case 5:
        EnableField(memberField, manager);
        EnableField(branchField, manager);
        EnableField(userField, true);
        break;
    default: break;
    }
}

void CComInquiryWnd::FillUserFieldsZORAInquiry(int memberField, int branchField, int userField)
{
    FillUserFieldsOf(1, memberField, branchField, userField);
    // The activity log takes the ids of a user of types 0, 4 and 5 as they are filled.
    const int userType = gApp.m_MarketSession[1].m_nUserType;
    // Runs after FillUserFieldsOf, so it overrides the enabled states that call set.
    if (m_nInquiryKind == ActivityLog && (userType == 0 || userType == 4 || userType == 5))
        for (int f : {memberField, branchField, userField})
            EnableField(f, false);
}

// --- The criteria record --------------------------------------------------------------------------

BOOL CComInquiryWnd::BuildCriteria()
{
    // Cleared on each build, so fields not written here (interest, dividend, reserved) stay zero,
    // as does the auction number when it is not read.
    std::memset(m_Criteria, 0, sizeof m_Criteria);
    INQUIRY_CRITERIA& c = m_Criteria[0];
    const int instrumentLength = ReadInto(c.instrument, FieldText(FInstrument), 6);
    // The trimmed symbol is written back into the field, so the form shows what is sent.
    if (m_nInquiryKind == OutstandingOrders)
        SetFieldText(FSymbol, FieldText(FSymbol).trimmed());
    // Limits: instrument 6, symbol 10, book 13, series 2, settlement date 11 and auction number 4
    // characters.
    const int symbolLength = ReadInto(c.symbol, FieldText(FSymbol), 10);
    const int bookLength = ReadInto(c.bookType, FieldText(FBookType), 13);
    const int seriesLength = ReadInto(c.series, FieldText(FSeries), 2);
    int dateLength = 0;
    // The date is read only when m_nInstrumentCode reaches kFormLendingCode; otherwise "-1" is
    // sent and dateLength stays 0.
    if (m_nInstrumentCode < kFormLendingCode) {
        PutFormText(c.settlementDate, "-1");
    } else {
        dateLength = ReadInto(c.settlementDate, FieldText(FSettlement), 11);
    }
    PutFormText(c.strike, "-1");
    PutFormText(c.optionType, "XX");
    int auctionLength = 0;
    // Market by order always sends its auction number; other kinds send it only while the field is
    // enabled.
    if (m_nInquiryKind == MarketByOrder || IsFieldEnabled(FAuctionNo))
        auctionLength = ReadInto(c.auctionNo, FieldText(FAuctionNo), 4);
    // The letter sent comes from the book text just read, not from the market type field: "Odd
    // Lot" sends "O".
    PutFormText(c.marketType, LetterOfBook(c.bookType));
    c.token = 0;
    return CheckCriteria(symbolLength, instrumentLength, seriesLength, dateLength, auctionLength, bookLength);
}

BOOL CComInquiryWnd::CheckCriteria(int symbolLength, int, int seriesLength, int dateLength, int auctionLength,
                                   int bookLength)
{
    const INQUIRY_CRITERIA& c = m_Criteria[0];
    // The placeholders "SYMBOL" and "SE" count as not entered, as does an empty field.
    const bool symbolEntered = symbolLength > 0 && c.symbol[0] != 0 && std::strncmp(c.symbol, "SYMBOL", 6) != 0;
    const bool seriesEntered = seriesLength > 0 && c.series[0] != 0 && std::strcmp(c.series, "SE") != 0;
    auto fail = [this](int field) {
        SetStatusText(61226);
        FocusField(field);
        return FALSE;
    };
    // Symbol is checked before series: when both are missing, the focus goes to the symbol.
    if (!symbolEntered || !seriesEntered)
        return fail(symbolEntered ? FSeries : FSymbol);
    // The instrument path needs a real settlement date rather than the "DDMMMYYYY" placeholder.
    if (m_nInstrumentCode >= kFormLendingCode) {
        if (dateLength <= 0 || c.settlementDate[0] == 0 || std::strcmp(c.settlementDate, "DDMMMYYYY") == 0)
            return fail(FSettlement);
    } else if (FieldText(FMarketType) == QLatin1String("A") && (auctionLength <= 0 || c.auctionNo[0] == 0)) {
        // Letter "A" without an auction number fails for market by order with the common status,
        // and for previous trades with status 10023; other kinds pass.
        if (m_nInquiryKind == MarketByOrder)
            return fail(FAuctionNo);
        if (m_nInquiryKind == PreviousTrades) {
            SetStatusText(10023);
            FocusField(FAuctionNo);
            return FALSE;
        }
    }
    // The book type must be present and must not start with a space.
    if (bookLength <= 0 || c.bookType[0] == 0 || c.bookType[0] == ' ')
        return fail(FBookType);
    return TRUE;
}

void CComInquiryWnd::SaveCriteria()
{
    const INQUIRY_CRITERIA& from = m_Criteria[0];
    INQUIRY_CRITERIA& to = m_SavedCriteria[0];
    to.token = from.token;
    // Each copy is bounded by the destination's size minus one and always zero-terminated.
    auto copy = [](char* dst, const char* src, std::size_t size) {
        const std::size_t n = strnlen(src, size - 1);
        std::memcpy(dst, src, n);
        dst[n] = 0;
    };
    // Every text field of the record is copied, reserved included, with the token copied above.
    copy(to.marketType, from.marketType, sizeof to.marketType);
    copy(to.instrument, from.instrument, sizeof to.instrument);
    copy(to.symbol, from.symbol, sizeof to.symbol);
    copy(to.series, from.series, sizeof to.series);
    copy(to.settlementDate, from.settlementDate, sizeof to.settlementDate);
    copy(to.strike, from.strike, sizeof to.strike);
    copy(to.optionType, from.optionType, sizeof to.optionType);
    copy(to.reserved, from.reserved, sizeof to.reserved);
    copy(to.bookType, from.bookType, sizeof to.bookType);
    copy(to.auctionNo, from.auctionNo, sizeof to.auctionNo);
    copy(to.interest, from.interest, sizeof to.interest);
    copy(to.dividend, from.dividend, sizeof to.dividend);
}

// --- Closing --------------------------------------------------------------------------------------

void CComInquiryWnd::CloseTask()
{
    // A frame in the locked visible state keeps the window open, with its criteria untouched.
    if (CMDIChild* frame = GetParentFrame(); frame && frame->Placement().byVisibleState == kStateOnLocked)
        return;
    // The criteria are reset before the base class closes the view.
    ResetCriteria();
    CMDIChildView::CloseTask();
}

void CComInquiryWnd::ResetCriteria()
{
    // All criteria controls are enabled first; the series, strike and option type are then
    // disabled again one by one.
    EnableCriteriaControls(TRUE);
    SetFieldText(FMarketType, QStringLiteral("N"));
    SetFieldText(FInstrument, QStringLiteral("FUTIDX"));
    SetFieldText(FSymbol, QStringLiteral("SYMBOL"));
    SetFieldText(FSeries, QString());
    EnableField(FSeries, false);
    SetFieldText(FSettlement, QStringLiteral("DDMMMYYYY"));
    EnableField(FSettlement, true);
    for (int f : {int(FStrike), int(FOptionType)}) {
        SetFieldText(f, QString());
        EnableField(f, false);
    }
    CompleteEditFromList(FBookType, QStringLiteral("Regular Lot"));
    EnableField(FBookType, true);
    // Only their texts are cleared; their enabled states are left as they were.
    for (int f : {int(FAuctionNo), int(FInterest), int(FDividend)})
        SetFieldText(f, QString());
    // Ids 12–15 are the second-leg symbol, series, settlement and strike fields, under columns 2
    // to 5.
    SetFieldText(12, QStringLiteral("SYMBOL"));
    SetFieldText(13, QStringLiteral("SE"));
    SetFieldText(14, QString());
    SetFieldText(15, QString());
}
