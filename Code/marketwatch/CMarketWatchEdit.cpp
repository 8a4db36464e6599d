// CMarketWatch: commands, the grid's notifications, the keys and the row editors.
#include "marketwatch/CMarketWatch.h"

#include "marketwatch/CMwPriceRules.h"
#include "controls/CGEdit.h"
#include "controls/CGridCtrl.h"
#include "core/CommandIds.h"
#include "core/NotifyCodes.h"
#include "core/UtilTime.h"
#include "localdb/CKovaPlusDB.h"
#include "platform/KzMessageBox.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "session/CUtilBlocks.h"
#include "shell/CMDIChild.h"
#include "shell/UtilityUi.h"

#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QRegularExpression>
#include <algorithm>
#include <cstring>

using namespace mw;

namespace {

// The security list's "Set To MW" button.
constexpr int kSecurityListSetToWatch = 1036;

// Windows virtual-key numbers, matched against the key values that the grid's KeyDown, KeyUp and
// editor notifications carry.
constexpr int kVkTab = 9, kVkReturn = 13, kVkEscape = 27, kVkEnd = 35, kVkHome = 36, kVkUp = 38, kVkDown = 40,
              kVkInsert = 45, kVkDelete = 46, kVkApps = 93, kVkMultiply = 106;

// Instruments the terminal knows even before an instrument master reached the database: the
// default instrument of each market with the code the security download gives it. The lending
// market's must keep a code from 51, or its rows could never be given their settlement date.
struct KnownInstrument {
    const char* name;
    int code;
};
// InstrumentCode and FillInstrumentList fall back on these names when the database does not know
// them.
constexpr KnownInstrument kDefaultInstruments[] = {{"EQUITY", 1}, {"ZORINS", 51}};

// Picks the default instrument from which market sessions are logged on. Session 0 alone gives
// EQUITY and session 1 alone gives ZORINS. With both or neither logged on it returns an empty
// string, so the instrument editor is completed with nothing.
QString DefaultInstrument()
{
    const bool cm = gApp.m_MarketSession[0].m_bLoggedOn != 0;
    const bool zora = gApp.m_MarketSession[1].m_bLoggedOn != 0;
    if (cm && !zora)
        return QStringLiteral("EQUITY");
    if (zora && !cm)
        return QStringLiteral("ZORINS");
    return QString();
}

// Zero-fills the whole fixed-width field, then copies at most width - 1 bytes of the trimmed,
// upper-cased Latin-1 text, so the field always ends in a NUL. For example, " equity " into an
// 8-byte field gives "EQUITY" followed by two NULs, and a 10-letter name keeps only its first 7
// letters.
void CopyField(char* dst, std::size_t width, const QString& text)
{
    std::memset(dst, 0, width);
    const QByteArray b = text.trimmed().toUpper().toLatin1();
    std::memcpy(dst, b.constData(), std::min<std::size_t>(width - 1, std::size_t(b.size())));
}

} // namespace

// --- Commands -----------------------------------------------------------------------------------

BOOL CMarketWatch::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The low 16 bits of wParam carry the command id, as in WM_COMMAND.
    switch (int(wParam & 0xFFFF)) {
    case CommandId::MarketWatch: OnMarketWatchKey(); return TRUE;
    case CommandId::SortMarketWatch: m_pGrid->SortByColumn(col::Symbol, 1); return TRUE;
    case CommandId::SecurityDescriptor: ShowDescriptor(m_pGrid->GetCurrentRow()); return TRUE;
    case CommandId::MarketByOrder:
    case CommandId::MarketByPrice:
    case CommandId::MarketInquiry:
        // The inquiry window the frame opens for these starts from the selected security: the
        // row's contract becomes it, and the frame goes on with the command.
        SelectRowSecurity();
        // FALSE lets the frame carry on with the same command once the row's security has been
        // selected.
        return FALSE;
    default: break;
    }
    const int id = int(wParam & 0xFFFF);
    // The pane commands take 27 ids, from the base through base + 26 inclusive.
    if (id >= kPaneCommandBase && id <= kPaneCommandBase + 26)
        return OnPaneCommand(id) ? TRUE : FALSE;
    if (id >= 9000 && id <= 10000)
        return OnMenuCommand(id) ? TRUE : FALSE;
    // Every other id goes to the base view.
    switch (id) {
    default: return CMDIChildView::OnCommand(wParam, lParam);
    }
}

// The task number is ignored: the view and the grid's viewport are only repainted.
void CMarketWatch::HideTask(int)
{
    update();
    if (m_pGrid)
        m_pGrid->viewport()->update();
}

// The watch's keys arrive through the grid's KeyDown, KeyUp and editor notifications (see
// OnGridNotify); this handler does nothing.
void CMarketWatch::OnKeyDown(const KzKeyDescription&) {}

void CMarketWatch::OnMarketWatchKey()
{
    // Re-arms the duplicate notice for the edit that may start here.
    m_bDuplicateShown = 0;
    setFocus(Qt::OtherFocusReason);
    // With the security list open, F4 is its "Set To MW" and nothing else: its selected
    // securities come here (the list itself answers when none is selected).
    if (KzWindow* list = gApp.GetTaskInfo(WindowType::SecurityList, 0).pWnd; list && list->IsWindow()) {
        auto* widget = dynamic_cast<QWidget*>(list);
        // A security-list window that is not a QWidget is treated as visible.
        if (!widget || widget->isVisible()) {
            list->SendMessage(WM_COMMAND, WPARAM(kSecurityListSetToWatch), 0);
            return;
        }
    }
    // From the short-descriptor field F4 goes back to the row's own editors.
    if (IsShortDescriptorEdit())
        m_pGrid->EndRowEdit(0);
    // No row is being edited, which is also the case right after a short-descriptor edit was
    // closed above. A row edit therefore starts on the current row, or on row 0 when there is no
    // valid current row.
    if (!m_pGrid->IsEditingRow()) {
        HideDescriptor();
        int row = m_pGrid->GetCurrentRow();
        if (row < 0 || row >= m_pGrid->GetRowCount())
            row = 0;
        m_pGrid->BeginRowEdit(row, -1);
        if (CGEdit* instrument = Editor(col::Instrument))
            instrument->CompleteFromList(m_pGrid->GetCellText(row, col::Instrument), 0, 0);
        PrepareRowEditors(row);
        if (CGEdit* symbol = Editor(col::Symbol))
            symbol->setMaxLength(10);
        // With current market 1, the cursor starts in the Instrument editor; otherwise it starts
        // in the Symbol editor.
        CGEdit* first = Editor(gApp.m_nCurrentMarket == 1 ? col::Instrument : col::Symbol);
        if (first)
            first->setFocus(Qt::OtherFocusReason);
        return;
    }
    // A row was already being edited: F4 only brings the cursor back to its Instrument editor.
    if (CGEdit* instrument = Editor(col::Instrument))
        instrument->setFocus(Qt::OtherFocusReason);
}

// --- The row editors ---------------------------------------------------------------------------

int CMarketWatch::InstrumentCode(const QString& name) const
{
    // Returns the instrument's code, or -1 for an empty or unknown name. Callers read a code below
    // 0 as invalid and a code of 51 or more as the lending market.
    const QString wanted = name.trimmed().toUpper();
    if (wanted.isEmpty())
        return -1;
    if (CKovaPlusDB* db = GetKovaPlusDB()) {
        ldb_instrument_info info{};
        // The 8-byte buffer holds up to 7 characters plus a NUL. ValidateInstrument returning 0 is
        // taken as a match.
        char text[8] = {};
        CopyField(text, sizeof text, wanted);
        if (db->ValidateInstrument(text, &info) == 0)
            return info.instrument_id;
    }
    // This fallback runs only when the database is absent or does not know the name. For example,
    // "zorins" still gives 51 before any instrument master is stored.
    for (const KnownInstrument& k : kDefaultInstruments)
        if (wanted == QLatin1String(k.name))
            return k.code;
    return -1;
}

// Fills the instrument editor's drop-down list according to flag bits. Bit 1 puts a leading "ALL"
// entry with id 0, or a blank entry when bit 32 is also set. Bit 2 adds instruments coded below
// 51, and bit 4 adds those coded 51 or more. Callers pass 14 for both kinds and 2 for the
// non-lending kind only.
void CMarketWatch::FillInstrumentList(int flags)
{
    CGEdit* editor = Editor(col::Instrument);
    if (!editor)
        return;
    editor->ClearList();
    if (flags & 1)
        editor->AddListItem((flags & 32) ? QStringLiteral(" ") : QStringLiteral("ALL"), 0);
    QStringList names;
    if (CKovaPlusDB* db = GetKovaPlusDB()) {
        LdbList<ldb_instrument_info> list;
        db->ReadMultipleInstrument(list);
        for (const auto& i : list) {
            if (!i)
                continue;
            const bool lending = i->instrument_id >= 51;
            if ((!lending && (flags & 2)) || (lending && (flags & 4)))
                names << QString::fromLatin1(i->instrument_name, int(strnlen(i->instrument_name, 7)));
        }
    }
    // Built-in defaults that the database did not list are appended, filtered by the same bits.
    for (const KnownInstrument& k : kDefaultInstruments)
        if (!names.contains(QLatin1String(k.name)) && (flags & (k.code >= 51 ? 4 : 2)))
            names << QLatin1String(k.name);
    // List ids start at 1, so id 0 stays with the optional leading entry.
    for (int i = 0; i < names.size(); ++i)
        editor->AddListItem(names[i], UINT(i + 1));
}

// Stage 0 rebuilds the instrument list from the Mkt letter and completes the instrument editor
// with that market's default. Every stage then enables or disables the settlement date from the
// instrument's code. reset also sets the placeholders.
void CMarketWatch::FillCompletionLists(int stage, int reset)
{
    CGEdit* instrument = Editor(col::Instrument);
    if (stage == 0) {
        CGEdit* mkt = Editor(col::Mkt);
        // Market "N" offers both instrument kinds, with the session-based default. Any other
        // letter offers only instruments below 51, starting at EQUITY.
        if (mkt && mkt->text().trimmed() == QLatin1String("N")) {
            FillInstrumentList(14);
            if (instrument)
                instrument->CompleteFromList(DefaultInstrument(), 0, 0);
        } else {
            FillInstrumentList(2);
            if (instrument)
                instrument->CompleteFromList(QStringLiteral("EQUITY"), 0, 0);
        }
    }
    const int code = instrument ? InstrumentCode(instrument->text()) : -1;
    CGEdit* symbol = Editor(col::Symbol);
    CGEdit* series = Editor(col::Series);
    CGEdit* date = Editor(col::SettlementDate);
    // Unknown instruments (code -1) are handled like non-lending ones: the date editor is emptied
    // and disabled.
    if (code < 51) {
        if (date) {
            date->clear();
            date->setEnabled(false);
        }
        if (series)
            series->setEnabled(true);
        if (reset) {
            if (symbol)
                symbol->setPlaceholderText(QStringLiteral("Symbol"));
            if (series)
                series->setPlaceholderText(QStringLiteral("Series"));
        }
    } else {
        // The Series editor's enabled state is left as it is here.
        if (date)
            date->setEnabled(true);
        if (reset) {
            if (symbol)
                symbol->setPlaceholderText(QStringLiteral("Symbol"));
            if (series)
                series->setPlaceholderText(QStringLiteral("Series"));
            if (date)
                date->setPlaceholderText(QStringLiteral("DDMMMYYYY"));
        }
    }
}

// Sets the row editors up for the given row, after a row edit has begun on it. An empty row (token
// 0) starts in market N with the default instrument and blank key fields. An occupied row takes
// its Mkt letter and instrument from the grid cells.
void CMarketWatch::PrepareRowEditors(int row)
{
    // The Symbol editor may come from a short-descriptor edit: it takes symbols again.
    if (CGEdit* symbol = Editor(col::Symbol)) {
        // Undoes the lookup list and the printable character set that BeginShortDescriptorEdit
        // gives the Symbol editor.
        symbol->SetLookupSource(nullptr);
        symbol->SetWireSet(UtilText::WireSet::Graphic, QStringLiteral("Symbol"));
    }
    CGEdit* mkt = Editor(col::Mkt);
    CGEdit* instrument = Editor(col::Instrument);
    const bool empty = GetRowToken(row) == 0;
    if (empty) {
        if (mkt)
            mkt->CompleteFromList(QStringLiteral("N"), 0, 0);
        FillCompletionLists(0, 1);
        if (instrument)
            instrument->CompleteFromList(DefaultInstrument(), 0, 0);
        // An empty row's editors start empty: the placeholders name the fields.
        for (int c : {col::Symbol, col::Series, col::SettlementDate})
            if (CGEdit* e = Editor(c))
                e->clear();
    } else {
        const QString letter = m_pGrid->GetCellText(row, col::Mkt);
        FillInstrumentList(letter == QLatin1String("N") ? 14 : 2);
        if (mkt)
            mkt->CompleteFromList(letter, 0, 0);
        if (instrument)
            instrument->CompleteFromList(m_pGrid->GetCellText(row, col::Instrument), 0, 0);
    }
    // This final pass sets the date editor's state for the chosen instrument. Placeholders are
    // reset only for an empty row.
    FillCompletionLists(1, empty ? 1 : 0);
}

bool CMarketWatch::ValidateRowEditors()
{
    // Each refusal puts the editor of the field at fault under the cursor and says on the row
    // what is wrong with it.
    const int row = m_pGrid->GetEditingRow();
    // Returns false so that each check below can end with return refuse(...).
    const auto refuse = [this, row](int c, const char* reason) {
        if (CGEdit* e = Editor(c))
            e->setFocus(Qt::OtherFocusReason);
        if (row >= 0)
            ShowRowMessage(row, QString::fromLatin1(reason));
        return false;
    };
    CGEdit* instrument = Editor(col::Instrument);
    const int code = instrument ? InstrumentCode(instrument->text()) : -1;
    if (code < 0)
        return refuse(col::Instrument, kBadInstrumentText);
    // Text that equals the field's placeholder counts as missing, the same as blank text.
    const auto missing = [this](int c, const char* placeholder) {
        const CGEdit* e = Editor(c);
        const QString t = e ? e->text().trimmed() : QString();
        return t.isEmpty() || t == QLatin1String(placeholder);
    };
    if (missing(col::Symbol, "Symbol"))
        return refuse(col::Symbol, kNoSymbolText);
    if (missing(col::Series, "Series"))
        return refuse(col::Series, kNoSeriesText);
    // A settlement date is required only for lending instruments (code 51 or more), and it must
    // pass SettlementDateText's checks.
    if (code >= 51) {
        if (missing(col::SettlementDate, "DDMMMYYYY"))
            return refuse(col::SettlementDate, kNoSettlementDateText);
        if (SettlementDateText().isEmpty())
            return refuse(col::SettlementDate, kBadSettlementDateText);
    }
    return true;
}

QByteArray CMarketWatch::SettlementDateText() const
{
    // A day of the calendar written DDMMMYYYY (one-digit days too); 31FEB2027 is none.
    const CGEdit* e = Editor(col::SettlementDate);
    const QByteArray typed = e ? e->text().trimmed().toUpper().toLatin1() : QByteArray();
    // The pattern only checks the shape, so "5JAN2027" passes here. NormaliseDateText then has to
    // accept the day itself.
    static const QRegularExpression kForm(QStringLiteral("^[0-9]{1,2}[A-Z]{3}[0-9]{4}$"));
    if (!kForm.match(QString::fromLatin1(typed)).hasMatch())
        return QByteArray();
    char date[16] = {};
    // Any failure gives an empty array, which callers treat as "no valid date".
    if (!UtilTime::NormaliseDateText(typed.constData(), date, 0))
        return QByteArray();
    return QByteArray(date);
}

// Builds the security key and market type from the editors' current text. Text fields pass through
// CopyField, so they are trimmed, upper-cased and cut to their field width.
void CMarketWatch::ReadRowEditors(MWSECURITYKEY& key, int& marketType) const
{
    key = MWSECURITYKEY{};
    const CGEdit* mkt = Editor(col::Mkt);
    const QString letter = mkt ? mkt->text().trimmed() : QString();
    // An empty Mkt editor is passed on as a blank letter.
    marketType = CMwPriceRules::MarketTypeFromLetter(letter.isEmpty() ? QLatin1Char(' ') : letter.at(0));
    const CGEdit* instrument = Editor(col::Instrument);
    const QString name = instrument ? instrument->text() : QString();
    CopyField(key.instrument, sizeof key.instrument, name);
    if (const CGEdit* e = Editor(col::Symbol))
        CopyField(key.symbol, sizeof key.symbol, e->text());
    if (const CGEdit* e = Editor(col::Series))
        CopyField(key.series, sizeof key.series, e->text());
    // -1 stands for "no settlement date" and is kept for every non-lending instrument.
    key.settlementDate = -1;
    if (InstrumentCode(name) >= 51) {
        const CGEdit* e = Editor(col::SettlementDate);
        QByteArray date = SettlementDateText();
        // If the date does not normalise, the typed text itself is parsed.
        if (date.isEmpty() && e)
            date = e->text().trimmed().toUpper().toLatin1();
        if (!date.isEmpty()) {
            uint16_t d[3] = {}, t[3] = {};
            // The date is parsed with a midnight time of day.
            key.settlementDate = static_cast<i32>(UtilTime::ParseHostDateTime(d, date.constData(), t, "00:00:00"));
        }
    }
    // A typed row always gets these fixed strike, option-type and level values. The three bytes
    // copied include the NUL after "XX".
    key.strikePrice = -1;
    std::memcpy(key.optionType, "XX", 3);
    key.caLevel = 0;
}

// Starts editing the row just made current by InsertEmptyRow. The editors are preset from the
// security shown below it, if there is one.
void CMarketWatch::BeginInsertedRowEdit(int row)
{
    m_bDuplicateShown = 0;
    // If an edit is already open, the cursor is only moved to the Mkt editor.
    if (m_pGrid->IsEditingRow()) {
        if (CGEdit* first = Editor(col::Mkt))
            first->setFocus(Qt::OtherFocusReason);
        return;
    }
    m_pGrid->BeginRowEdit(m_pGrid->GetCurrentRow(), -1);
    // The neighbour is the row displayed one position lower. Its Mkt, instrument, symbol, series
    // and date seed the editors.
    const int below = RowAtPosition(PositionOfRow(row) + 1);
    if (below >= 0) {
        if (CGEdit* e = Editor(col::Mkt))
            e->CompleteFromList(m_pGrid->GetCellText(below, col::Mkt), 0, 0);
        if (CGEdit* e = Editor(col::Instrument))
            e->CompleteFromList(m_pGrid->GetCellText(below, col::Instrument), 0, 0);
        for (int c : {col::Symbol, col::Series, col::SettlementDate})
            if (CGEdit* e = Editor(c))
                e->setText(m_pGrid->GetCellText(below, c));
    }
    // Setting up from the neighbour keeps its Mkt letter and instrument list. An empty neighbour
    // (token 0) leads PrepareRowEditors to clear the key editors again.
    PrepareRowEditors(below >= 0 ? below : row);
    if (CGEdit* symbol = Editor(col::Symbol))
        symbol->setMaxLength(10);
}

// --- Notifications -----------------------------------------------------------------------------

LRESULT CMarketWatch::OnControlNotify(WPARAM wParam, NMHDR* pHdr)
{
    // Only notifications from this view's own grid are handled as grid events.
    if (pHdr && wParam == kGridId && pHdr->hwndFrom == m_pGrid)
        return OnGridNotify(reinterpret_cast<GCNOTIFY*>(pHdr));
    if (pHdr && wParam == IDC_FRAME_TABS)
        return OnTabStripNotify(pHdr);
    return CMDIChildView::OnControlNotify(wParam, pHdr);
}

LRESULT CMarketWatch::OnTabStripNotify(NMHDR*)
{
    // A right click on a tab: the watch's menu, with the pane commands meant for that tab.
    CMDIChild* frame = GetParentFrame();
    const int tab = frame ? frame->GetContextTab() : -1;
    // The menu's pane commands default to this view's pane. They switch to the right-clicked tab's
    // pane when that tab holds another market watch.
    m_nMenuPane = m_nPane;
    if (frame && tab >= 0 && tab < frame->GetTabCount())
        if (auto* view = dynamic_cast<CMarketWatch*>(frame->GetTabView(tab)))
            m_nMenuPane = view->GetPaneNumber();
    m_nDescriptorRow = -1;
    HideDescriptor();
    ShowContextMenu();
    return 1;
}

LRESULT CMarketWatch::OnGridNotify(GCNOTIFY* n)
{
    switch (int(n->hdr.code)) {
    // A click on a row selects it only while no row is edited. During an edit the cursor returns
    // to the Instrument editor.
    case GridNotify::LButtonDown:
        // The order keys now start from the watch, not from a depth window in front.
        gApp.m_bRestoreFocus = 1;
        if (!m_pGrid->IsEditingRow()) {
            if (n->row >= 0)
                m_pGrid->SetCurrentRow(n->row, 1);
        } else if (CGEdit* e = Editor(col::Instrument)) {
            e->setFocus(Qt::MouseFocusReason);
        }
        return 1;
    case GridNotify::LButtonDblClk:
        // While a row is edited the double click belongs to the editors.
        if (m_pGrid->IsEditingRow())
            return 0;
        HideDescriptor();
        OnRowDoubleClick(n->row);
        return 1;
    case GridNotify::RButtonUp:
        HideDescriptor();
        SetMenuRow(n->row);
        ShowContextMenu();
        return 1;
    case GridNotify::LButtonUp:
        // Records where a row drag started. The next RowChange saves the rows between that
        // position and the drop position.
        if (m_pGrid->IsRowDragging())
            m_nDragFromPos = PositionOfRow(m_pGrid->GetDragRow());
        return 1;
    case GridNotify::KeyDown: return OnGridKeyDown(n->value2);
    case GridNotify::KeyUp: OnKeyUp(n->row, n->value2); return 1;
    case GridNotify::HeaderTrack: UpdateFrameScrollBar(); return 1;
    // The clicked column is remembered. A RowChange with value 2 then saves the whole pane in its
    // new order.
    case GridNotify::HeaderClick: HideDescriptor(); m_nSortColumnPending = n->column; return 1;
    case GridNotify::ColumnDrag: HideDescriptor(); return m_pGrid->IsColumnOrderKeptFrom(5) ? 1 : 0;
    case GridNotify::Scroll: HideDescriptor(); return 1;
    case GridNotify::EditorNotify: return OnEditorKey(n->row, n->column, n->value2);
    case GridNotify::RowChange:
    case GridNotify::EndEdit: OnRowChangeOrEndEdit(n); return 1;
    default: return 1;
    }
}

LRESULT CMarketWatch::OnGridKeyDown(int key)
{
    // Ctrl+Left / Ctrl+Right step through the panes' tabs.
    if ((key == 37 || key == 39) && (QApplication::keyboardModifiers() & Qt::ControlModifier)) {
        StepTab(key == 39 ? 1 : -1, TRUE);
        return 0;
    }
    // Page Up and Page Down go to a locked window in front first (a depth window steps
    // through its own pages); only without one do they move the watch.
    if (key == 33 || key == 34) {
        if (ShellUtility().NotifyTopView(UINT(key), this))
            return 0;
        if (key == 33)
            m_pGrid->ClearSelection();
    }
    if (key == kVkUp || key == kVkDown)
        gApp.m_bRestoreFocus = 1;
    return 1;
}

// Shared by RowChange and EndEdit. Both move the key-cell marking to the current row. Only
// RowChange goes on to hide a stale descriptor, save moved rows and publish the row's key.
void CMarketWatch::OnRowChangeOrEndEdit(GCNOTIFY* n)
{
    const int row = m_pGrid->GetCurrentRow();
    if (n->hdr.code == GridNotify::EndEdit) {
        // AddTypedRow and AddShortDescriptor set the flag to 0 before ending the edit. An EndEdit
        // seen with the flag at 0 only re-arms it and leaves the row's message in place. Any other
        // EndEdit clears the message.
        if (m_bEditCommitted == 0)
            m_bEditCommitted = 1;
        else
            ClearRowMessage(n->row);
    }
    // Only the current row's key cells stay marked.
    if (m_nMarkedRow != row)
        MarkKeyCells(m_nMarkedRow, false);
    MarkKeyCells(row, true);
    m_nMarkedRow = row;
    if (n->hdr.code == GridNotify::EndEdit)
        return;
    if (row != m_nDescriptorShownRow)
        HideDescriptor();
    const int last = m_pGrid->GetRowCount() - 1;
    // A row dragged to a new place, or a sort the user confirmed, moved rows: the pane's
    // stored composition follows them now, not at the next save.
    if (m_nDragFromPos >= 0) {
        const int to = PositionOfRow(row);
        // The saved range runs from the lower to the higher of the two positions. A drag from
        // position 7 to position 2 saves positions 2 to 7.
        SaveRows(std::min(m_nDragFromPos, std::max(to, 0)), std::max(m_nDragFromPos, to), m_nPane, 0, 0, 0, 0,
                 gApp.m_nCurrentMarket);
        m_nDragFromPos = -1;
    }
    if (m_nSortColumnPending >= 0 && n->value == 2) {
        SaveRows(0, last, m_nPane, 0, 0, 0, 0, gApp.m_nCurrentMarket);
        m_nSortColumnPending = -1;
    }
    // The row the user stands on is the contract the inquiry windows and "MB&O" start from.
    PublishRowKey(row);
}

// Highlights or un-highlights the first five cells of a row. Out-of-range rows, such as a marked
// row of -1, are ignored.
void CMarketWatch::MarkKeyCells(int row, bool on)
{
    if (row < 0 || row >= m_pGrid->GetRowCount())
        return;
    for (int c = 0; c < 5; ++c) {
        m_pGrid->SetCellHighlightColors(row, c, CMwPriceRules::kKeyCells);
        m_pGrid->SetCellHighlight(row, c, on ? 1 : 0);
    }
}

LRESULT CMarketWatch::OnEditorKey(int row, int column, int key)
{
    CGEdit* mkt = Editor(col::Mkt);
    // A hidden Mkt editor means the Symbol editor is in use as the short-descriptor field.
    const bool mktHidden = !mkt || mkt->isHidden();
    // A letter or digit typed into a non-empty Instrument editor re-checks whether the settlement
    // date applies.
    if (column == col::Instrument && Editor(col::Instrument) && !Editor(col::Instrument)->text().isEmpty() &&
        ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')))
        FillCompletionLists(1, 1);
    switch (key) {
    // Tab in the short-descriptor field returns 0. Everywhere else it returns 1.
    case kVkTab: return column == col::Symbol && mktHidden ? 0 : 1;
    case kVkReturn: {
        if (column == col::Symbol && mktHidden) {
            const CGEdit* symbol = Editor(col::Symbol);
            // The result is not checked. On failure the field stays open, and AddShortDescriptor
            // may have shown its message.
            AddShortDescriptor(row < 0 ? m_pGrid->GetEditingRow() : row, symbol ? symbol->text() : QString());
            return 1;
        }
        // A refused row stays in edit, with the cursor on the faulty field.
        if (!ValidateRowEditors())
            return 0;
        AddTypedRow(row);
        return 1;
    }
    case kVkEscape: {
        HideDescriptor();
        const int editing = row < 0 ? m_pGrid->GetEditingRow() : row;
        // Esc in the short descriptor gives the row back as it was; so does Esc in the row's own
        // editors while the session has no short descriptor a field could offer or find.
        if ((column == col::Symbol && mktHidden) || !HasShortDescriptors()) {
            ClearRowMessage(editing);
            m_pGrid->EndRowEdit(0);
            m_pGrid->setFocus(Qt::OtherFocusReason);
            return 1;
        }
        // The editors are taken down after the key has been handled: the editor that reported
        // it is still in its key handler.
        QPointer<CMarketWatch> self(this);
        // The QPointer drops the queued call if the view is destroyed before it runs.
        QMetaObject::invokeMethod(
            this, [self, editing] { if (self) self->BeginShortDescriptorEdit(editing); }, Qt::QueuedConnection);
        return 1;
    }
    case kVkUp:
    case kVkDown:
        // Arrow keys that change the Mkt letter rebuild the instrument list. Arrow keys in the
        // Instrument editor re-check the date field.
        if (column == col::Mkt)
            FillCompletionLists(0, 1);
        else if (column == col::Instrument)
            FillCompletionLists(1, 1);
        return 1;
    default:
        // Any other key in a non-empty Mkt editor selects its text, so the next key replaces it,
        // and rebuilds the instrument list for the new letter.
        if (column == col::Mkt && mkt && !mkt->text().isEmpty()) {
            mkt->selectAll();
            FillCompletionLists(0, 1);
        }
        return 1;
    }
}

void CMarketWatch::AddTypedRow(int row)
{
    MWSECURITYKEY key;
    int type = 0;
    ReadRowEditors(key, type);
    if (row < 0)
        row = m_pGrid->GetEditingRow();
    // On -1 the row edit stays open, so the user can correct the editors.
    if (AddSecurity(key, row, type, 0, 1, 0, 1) == -1)
        return;
    m_bEditCommitted = 0;
    // The display position is taken before the edit ends. The row found at that position
    // afterwards becomes current.
    const int position = PositionOfRow(row);
    m_pGrid->EndRowEdit(0);
    const int current = RowAtPosition(position);
    if (current >= 0)
        m_pGrid->SetCurrentRow(current, 1);
    m_pGrid->setFocus(Qt::OtherFocusReason);
}

// Opens an empty row at the current row's position for typing. When the bottom row holds a
// security, the grid first grows by kRowStep, unless it already has kGrowLimit rows or more.
void CMarketWatch::InsertEmptyRow()
{
    const int count = m_pGrid->GetRowCount();
    const int last = RowAtPosition(count - 1);
    if (count > kGrowLimit - 1 && GetRowToken(last)) {
        kz::MessageBox(QString::fromLatin1(kInsertLimitText));
        return;
    }
    if (GetRowToken(last))
        GrowRows(kRowStep);
    // The bottom displayed row is taken to be empty. It is moved up to the current position, or to
    // position 0 when there is no current row.
    const int empty = RowAtPosition(m_pGrid->GetRowCount() - 1);
    const int at = std::max(0, PositionOfRow(m_pGrid->GetCurrentRow()));
    m_pGrid->MoveRow(empty, at);
    m_pGrid->SetCurrentRow(empty, 1);
    BeginInsertedRowEdit(empty);
}

// Empties a row and moves it to the bottom, so every row below it moves up one place. If position
// 4 of 20 is deleted, positions 4 to 19 are saved and the row now at position 3 becomes current.
void CMarketWatch::DeleteRowUp(int row)
{
    const int count = m_pGrid->GetRowCount();
    const int position = PositionOfRow(row);
    ClearRow(row);
    m_pGrid->MoveRow(row, count - 1);
    // The rows below moved up one: the composition follows them.
    SaveRows(position, count - 1, m_nPane, 0, 0, 0, 0, gApp.m_nCurrentMarket);
    const int next = RowAtPosition(position > 0 ? position - 1 : 0);
    if (next >= 0)
        m_pGrid->SetCurrentRow(next, 1);
}

void CMarketWatch::OnKeyUp(int row, int key)
{
    const bool shift = QApplication::keyboardModifiers() & Qt::ShiftModifier;
    const int count = m_pGrid->GetRowCount();
    switch (key) {
    case kVkReturn:
        // Enter on the last displayed row adds kRowStep more rows. Once the count passes
        // kGrowLimit - 1, the limit message is shown instead.
        if (row >= 0 && PositionOfRow(row) == count - 1) {
            if (count <= kGrowLimit - 1)
                GrowRows(kRowStep);
            else
                kz::MessageBox(QString::fromLatin1(kRowLimitText));
        }
        return;
    case kVkEscape:
        HideDescriptor();
        m_pGrid->ClearSelection();
        OnEscapeKey();
        return;
    case ' ':
        if (row >= 0)
            RefreshRowPrices(row, GetRowToken(row), CMwPriceRules::IsZoraToken(GetRowToken(row)) ? 1 : 0, 1, 1, 0);
        return;
    case kVkEnd:
    case kVkHome: {
        // A locked window in front takes Home and End first, as it takes Page Up and Down.
        if (ShellUtility().NotifyTopView(UINT(key), this))
            return;
        // End scans upward from the bottom and Home scans downward from the top. The first row
        // holding a security becomes current, and a watch with no securities stays where it is.
        const int step = key == kVkEnd ? -1 : 1;
        for (int p = key == kVkEnd ? count - 1 : 0; p >= 0 && p < count; p += step) {
            const int r = RowAtPosition(p);
            if (GetRowToken(r)) {
                m_pGrid->SetCurrentRow(r, 1);
                break;
            }
        }
        return;
    }
    case kVkInsert: InsertEmptyRow(); return;
    case kVkDelete:
        // Only Shift+Delete removes a row. A plain Delete does nothing here.
        if (shift && row >= 0)
            DeleteRowUp(row);
        return;
    // The numeric keypad's multiply key.
    case kVkMultiply:
        // The row is emptied for good: its place in the pane is stored empty at once.
        if (row >= 0 && row < count) {
            ClearRow(row);
            const int position = PositionOfRow(row);
            SaveRows(position, position, m_nPane, 0, 0, 0, 0, gApp.m_nCurrentMarket);
            PublishRowKey(m_pGrid->GetCurrentRow());
        }
        return;
    case kVkApps:
        HideDescriptor();
        SetMenuRow(m_pGrid->GetCurrentRow());
        ShowContextMenu();
        return;
    default:
        // Unmodified letters jump to a row through the grid's typed-character search.
        if (!(QApplication::keyboardModifiers() & Qt::ControlModifier) && key >= 'A' && key <= 'Z')
            m_pGrid->FindRowByTypedChar(key, 2);
        return;
    }
}

// --- Short descriptors ---------------------------------------------------------------------------

bool CMarketWatch::HasShortDescriptors()
{
    // True when the session's short-descriptor list exists and has at least one entry.
    return gApp.m_pShortDescList && gApp.m_pShortDescList->count() > 0;
}

bool CMarketWatch::IsShortDescriptorEdit() const
{
    const CGEdit* mkt = Editor(col::Mkt);
    // BeginShortDescriptorEdit hides the Mkt editor, so a hidden Mkt editor during an edit marks
    // the short-descriptor field.
    return m_pGrid->IsEditingRow() && mkt && mkt->isHidden();
}

// Restarts the edit on the row with only the Symbol editor showing. That editor is widened and
// rewired so it takes a short descriptor from the session's list.
void CMarketWatch::BeginShortDescriptorEdit(int row)
{
    if (m_pGrid->IsEditingRow())
        m_pGrid->EndRowEdit(0);
    // Nothing is shown if the row is out of range or the grid refuses to begin the edit.
    if (row < 0 || row >= m_pGrid->GetRowCount() || !m_pGrid->BeginRowEdit(row, -1))
        return;
    for (int c : {col::Mkt, col::Instrument, col::Series, col::SettlementDate})
        if (CGEdit* e = Editor(c))
            e->hide();
    CGEdit* symbol = Editor(col::Symbol);
    if (!symbol)
        return;
    // One wide field over the instrument and symbol cells.
    QRect at = symbol->geometry();
    if (const CGEdit* instrument = Editor(col::Instrument))
        at.moveLeft(instrument->geometry().left());
    // A fixed 250-pixel width. The 15-character limit matches the 16-byte description buffer that
    // AddShortDescriptor fills.
    at.setWidth(250);
    symbol->setGeometry(at);
    symbol->setMaxLength(15);
    // A descriptor is the user's own name for a security, kept in single bytes: a blank may be
    // part of it.
    symbol->SetWireSet(UtilText::WireSet::Printable, QStringLiteral("Short Descriptor"));
    symbol->setPlaceholderText(QString::fromLatin1(kShortDescPlaceholder));
    symbol->SetLookupSource(gApp.m_pShortDescList);
    // The row's own descriptor, else the first one the user has.
    QString text;
    if (const u32 token = GetRowToken(row))
        if (CKovaPlusDB* db = GetKovaPlusDB()) {
            ldb_shortdescriptor_info sd{};
            // The row's own descriptor is looked up for the current market only.
            if (db->GetShortInfoTok(token, &sd, int16_t(gApp.m_nCurrentMarket)) == 0)
                text = QString::fromLatin1(sd.description, int(strnlen(sd.description, sizeof sd.description))).trimmed();
        }
    if (text.isEmpty() && gApp.m_pShortDescList && gApp.m_pShortDescList->count() > 0)
        text = gApp.m_pShortDescList->itemText(0);
    symbol->setText(text);
    symbol->show();
    symbol->raise();
    symbol->setFocus(Qt::OtherFocusReason);
    // Selecting all the text lets the first key typed replace the proposed descriptor.
    symbol->selectAll();
}

// Finds the descriptor in each logged-on market, market 0 first. The first market that knows both
// the descriptor and its security fills the row. It returns 0 on success, AddSecurity's non-zero
// result as it stands, or -1 when nothing was found or the input is unusable.
int CMarketWatch::AddShortDescriptor(int row, const QString& text)
{
    CKovaPlusDB* db = GetKovaPlusDB();
    const QString wanted = text.trimmed();
    if (!db || wanted.isEmpty() || row < 0 || row >= m_pGrid->GetRowCount())
        return -1;
    char description[16] = {};
    // The text is cut to 15 characters, so the 16-byte buffer keeps its NUL.
    const QByteArray bytes = wanted.left(15).toLatin1();
    std::memcpy(description, bytes.constData(), std::size_t(bytes.size()));
    for (int market = 0; market < 2; ++market) {
        if (!gApp.m_MarketSession[market].m_bLoggedOn)
            continue;
        ldb_shortdescriptor_info sd{};
        if (db->GetShortInfoShort(description, &sd, int16_t(market)) != 0)
            continue;
        ldb_security_info sec{};
        if (db->GetSecurityInfo(sd.token, &sec) != 0)
            continue;
        MWSECURITYKEY key;
        const QByteArray instrument = InstrumentNameOf(sec).toLatin1();
        CopyField(key.instrument, sizeof key.instrument, QString::fromLatin1(instrument));
        std::memset(key.symbol, 0, sizeof key.symbol);
        // Each text field copies at most its width minus one, so it stays NUL-terminated.
        std::memcpy(key.symbol, sec.symbol, std::min(sizeof key.symbol - 1, strnlen(sec.symbol, sizeof sec.symbol)));
        std::memset(key.series, 0, sizeof key.series);
        std::memcpy(key.series, sec.series, std::min(sizeof key.series - 1, strnlen(sec.series, sizeof sec.series)));
        key.settlementDate = sec.expiry_date;
        key.strikePrice = sec.strike_price;
        std::memset(key.optionType, 0, sizeof key.optionType);
        std::memcpy(key.optionType, sec.option_type,
                    std::min(sizeof key.optionType - 1, strnlen(sec.option_type, sizeof sec.option_type)));
        key.caLevel = sec.contract_qualifier;
        // The descriptor's qualifier is used as the market type only when it is in 1 to 4;
        // otherwise type 1 is used.
        const int type = sd.qualifier >= 1 && sd.qualifier <= 4 ? sd.qualifier : 1;
        const int position = PositionOfRow(row);
        const int result = AddSecurity(key, row, type, 0, 1, 0, 0);
        // A failed add returns at once, leaving the edit open without trying the other market.
        if (result != 0)
            return result;
        m_bEditCommitted = 0;
        m_pGrid->EndRowEdit(0);
        const int current = RowAtPosition(position);
        if (current >= 0)
            m_pGrid->SetCurrentRow(current, 1);
        m_pGrid->setFocus(Qt::OtherFocusReason);
        return 0;
    }
    // Reached only when no logged-on market resolved the descriptor.
    kz::MessageBox(QString::fromLatin1(kNoShortDescText));
    return -1;
}
