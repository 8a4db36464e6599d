/*
 * Shows the market inquiry grid, a fixed 8 by 12 grid plus a title static, both created in the
 * constructor with colours taken from the session's default record when one exists. Replies arrive
 * as data blocks through WindowProc. OnDataBlock hides the frame, hands a copy of the block to
 * ApplyReply and shows the frame again. ApplyReply checks the market's layout, the reply size and
 * the token against the row set by SetInquiry, then lays out, fills, fits and tooltips the grid in
 * that order. Grid notifications and the context menu both lead to OnContextCommand, and the
 * window also fills order records from the kept row and saves its frame as a settings string.
 */
#include "depth/CMktInq.h"
#include "core/UtilTime.h"
#include "depth/DepthFrameLock.h"
#include "depth/DepthWindowSteps.h"

#include "controls/CGridCtrl.h"
#include "controls/CKovaPlusTip.h"
#include "controls/CGStatic.h"
#include "controls/ControlNotify.h"
#include "core/NotifyCodes.h"
#include "localdb/CKovaPlusDB.h"
#include "localdb/ldb_records.h"
#include "core/ORDER_INIT_DATA.h"
#include "platform/KzAppLog.h"
#include "platform/KzMessageBox.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "session/CUtilBlocks.h"
#include "settings/CAppRegistry.h"
#include "settings/KzSettingNames.h"
#include "shell/CAppFactory.h"
#include "shell/CMDIChild.h"
#include "shell/MdiHost.h"
#include "shell/UtilityUi.h"
#include "shell/ReportPrinting.h"
#include "shell/WindowServices.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QMenu>

#include <cstdio>
#include <cstring>
#include <vector>

namespace mktinq_window {

constexpr UINT kMktInqGridStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
// A centred static control.
constexpr UINT kStaticCentre = 0x1;
constexpr std::uint32_t kGridOptions = 0x1 | 0x4000 | 0x40000;
const QString kTitlePrefix = QStringLiteral("Mkt  Inquiry  as  of  ");

// Horizontal positions and widths scale by the session's X factor: at 1.25, a width of 780 becomes
// 975.
int ScaledX(double base) { return int(base * gApp.m_fXFactor); }

template <std::size_t N>
void CopyRowText(char (&to)[N], const char* from, std::size_t fromSize)
{
    // The target is zero-filled, then gets at most N-1 bytes up to the source's first zero within
    // fromSize, so it always ends in a zero. With N of 5, "ABCDEFG" becomes "ABCD".
    std::memset(to, 0, N);
    const std::size_t n = strnlen(from, fromSize);
    std::memcpy(to, from, n < N - 1 ? n : N - 1);
}

} // namespace mktinq_window

using namespace mktinq_window;

CMktInq::CMktInq()
{
    // Without a default record, the member initialiser's colours stay in use.
    if (const COLOR_SECMKTINQUIRY* defaults = kz::DefaultColoursOf<COLOR_SECMKTINQUIRY>(kWindowType))
        m_Colours = *defaults;
    SetWindowType(kWindowType);
    setObjectName(QStringLiteral("CMktInq"));
    SetSlotCounts(0, 0, 1);
    // The grid's left edge is ScaledX(20)+4-ScaledX(15), which is 9 at a factor of 1.
    m_pGrid = new CGridCtrl(QRect(ScaledX(20) + 4 - ScaledX(15), 20, ScaledX(780), 126), this, kGridId, kMktInqGridStyle, kRows, kCols,
                            gApp.GetFont(3), m_Colours.clrValueText, m_Colours.clrBack, m_Colours.clrValueText,
                            m_Colours.clrBack, QString(), kGridOptions);
    // These two switches let OnControlNotify receive the grid's key and right-button
    // notifications.
    m_pGrid->EnableKeyDownNotify(1);
    m_pGrid->EnableRButtonDownNotify(1);
    CreateStatic(kTitlePrefix, WS_CHILD | WS_VISIBLE | kStaticCentre, QRect(ScaledX(20), 0, ScaledX(700), 15), this, 0, m_Colours.clrLabelText,
                 m_Colours.clrBack, 0);
    ApplyPalette();
}

CMktInq::~CMktInq() = default;

void CMktInq::ApplyPalette()
{
    m_pGrid->SetTextColor(m_Colours.clrLabelText);
    m_pGrid->SetBkColor(m_Colours.clrBack);
    // Highlight pair 0 uses the label colour and pair 1 the value colour, both on the window
    // background.
    m_pGrid->SetHighlightColorPair(m_Colours.clrLabelText, m_Colours.clrBack, 0, nullptr, nullptr);
    m_pGrid->SetHighlightColorPair(m_Colours.clrValueText, m_Colours.clrBack, 1, nullptr, nullptr);
    m_pGrid->update();
    if (CGStatic* title = GetStatic(0))
        title->SetColours(m_Colours.clrLabelText, m_Colours.clrBack);
    update();
}

void CMktInq::SetColours(const COLOR_SECMKTINQUIRY& colours)
{
    m_Colours = colours;
    ApplyPalette();
}

void CMktInq::SetInquiry(INQUIRY_ROW row, int fromHost)
{
    // This must come before a reply is applied, because ApplyReply drops any reply whose token
    // differs from this row's.
    m_InquiryRow = row;
    m_bFromHost = fromHost;
}

void CMktInq::SetTitleTime()
{
    // The title shows the exchange time at the moment of the call, not the time carried in any
    // reply.
    const QString time = QString::fromStdString(UtilTime::ExchangeNowText("%H:%M:%S"));
    if (CGStatic* title = GetStatic(0))
        title->setText(kTitlePrefix + time);
}

QString CMktInq::TitleText() const
{
    CGStatic* title = GetStatic(0);
    return title ? title->text() : QString();
}

// --- Messages ---------------------------------------------------------------------------------

LRESULT CMktInq::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DATA_BLOCK: return OnDataBlock(wParam, lParam);
    case WM_APPLY_COLOURS:
        ApplyPalette();
        return 0;
    case WM_COMMAND:
        // Commands from SysConfig to Print, 1 to 4, are handled here; any other command goes to
        // the base class.
        if (LOWORD(wParam) >= SysConfig && LOWORD(wParam) <= Print) {
            OnContextCommand(LOWORD(wParam));
            return 0;
        }
        break;
    default: break;
    }
    return CMDIChildView::WindowProc(message, wParam, lParam);
}

LRESULT CMktInq::OnDataBlock(WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    CMDIChild* frame = GetParentFrame();
    // The frame is hidden while the grid is rebuilt and shown again afterwards, even when the
    // reply was dropped.
    if (frame)
        frame->SetTaskVisible(SW_HIDE);
    CUtilBlocks::ConsumeDataBlock(wParam, lParam, [&](const unsigned char* data, std::size_t size) {
        // ApplyReply converts host replies in place, so it is given a private copy rather than the
        // block's own bytes.
        std::vector<uint8_t> copy(data, data + size);
        // The market is wParam's low byte, and kFromDatabase is a separate bit: 0x8001 means
        // market 1, built from the database.
        result = ApplyReply(int(wParam & 0xFF), copy.data(), copy.size(), (wParam & kFromDatabase) != 0);
    });
    if (frame)
        frame->SetTaskVisible(5);
    update();
    return result;
}

int CMktInq::ApplyReply(int market, uint8_t* reply, std::size_t length, bool fromDatabase)
{
    // A market with no layout returns 0 without logging.
    if (!mktinq::LayoutOf(market))
        return 0;
    if (!reply || length < mktinq::ReplySize(market)) {
        kz::WriteAppLog(QStringLiteral("Market inquiry: a reply of %1 bytes is too short and was not shown").arg(length));
        return 0;
    }
    // Host replies are converted to processor order here, once; database replies already arrive in
    // that order.
    if (!fromDatabase)
        mktinq::ConvertReply(market, reply, length);
    mktinq::MKTINQ_FIGURES figures;
    mktinq::ReadReply(market, reply, length, &figures);
    // A late reply of an earlier inquiry would show, and store, one security's figures under another.
    if (figures.token != m_InquiryRow.token) {
        kz::WriteAppLog(QStringLiteral("Market inquiry: a reply for token %1 does not answer the inquiry for token %2 and was not shown")
                            .arg(figures.token)
                            .arg(m_InquiryRow.token));
        return 0;
    }
    // The layout must come before the values, and fitting after them, so that widths measure the
    // shown text; the tooltips come last.
    LayoutCells(market);
    ShowReply(market, figures, fromDatabase);
    FitColumns(market);
    AddToolTips(market);
    return 1;
}

LRESULT CMktInq::OnControlNotify(WPARAM wParam, NMHDR* pHdr)
{
    // A null notification header is answered with 1 and nothing else.
    if (!pHdr)
        return 1;
    if (UINT(wParam) == kGridId) {
        const auto* n = reinterpret_cast<const GCNOTIFY*>(pHdr);
        if (int(pHdr->code) == GridNotify::RButtonDown) {
            SetFrameResizeLock(this, 2);
            setFocus(Qt::OtherFocusReason);
            QMenu* menu = BuildContextMenu();
            if (QAction* chosen = menu->exec(QCursor::pos()))
                OnContextCommand(chosen->data().toInt());
            delete menu;
        } else if (int(pHdr->code) == GridNotify::KeyDown && n->value2 == 27) {
            CloseTask();
        } else if (int(pHdr->code) == GridNotify::KeyDown) {
            SetFrameResizeLock(this, 2);
        }
        return 1;
    }
    const int code = int(pHdr->code);
    // Every other notification except codes 27 and 33 to 36 sets the resize lock before the base
    // class handles it.
    if (code != 27 && (code < 33 || code > 36))
        SetFrameResizeLock(this, 2);
    return CMDIChildView::OnControlNotify(wParam, pHdr);
}

// --- Menu -------------------------------------------------------------------------------------

void CMktInq::contextMenuEvent(QContextMenuEvent*)
{
    QMenu* menu = BuildContextMenu();
    QAction* chosen = menu->exec(QCursor::pos());
    // When no item is chosen the command is 0 and nothing runs; the menu is deleted before any
    // command runs.
    const int command = chosen ? chosen->data().toInt() : 0;
    delete menu;
    SetFrameResizeLock(this, 2);
    setFocus(Qt::OtherFocusReason);
    if (command)
        OnContextCommand(command);
}

QMenu* CMktInq::BuildContextMenu()
{
    auto* menu = new QMenu(this);
    auto add = [menu](int id, const QString& text) {
        QAction* a = menu->addAction(text);
        a->setData(id);
        return a;
    };
    add(SysConfig, QStringLiteral("System Config&uration"));
    menu->addSeparator();
    add(PrintPreview, QStringLiteral("Print P&review"));
    menu->addSeparator();
    add(Print, QStringLiteral("&Print"));
    // The caption item appears only when DepthCaptionChoice allows it, and its text follows the
    // current caption state.
    if (DepthCaptionChoice(this)) {
        menu->addSeparator();
        add(Caption, HasCaption() ? QStringLiteral("Hide &Caption") : QStringLiteral("Show &Caption"));
    }
    return menu;
}

void CMktInq::OnContextCommand(int command)
{
    switch (command) {
    case SysConfig: OpenDepthColourPage(this); break;
    case PrintPreview: PrintReport(true); break;
    case Print: PrintReport(false); break;
    case Caption: ToggleFrameCaption(0); break;
    default: break;
    }
}

// --- Orders -----------------------------------------------------------------------------------

BOOL CMktInq::GetOrderRecord(ORDER_INIT_DATA* out)
{
    if (!out)
        return 0;
    auto& record = *static_cast<ORDER_INIT_DATA*>(out);
    CopyRowText(record.szBook, m_InquiryRow.marketType, sizeof m_InquiryRow.marketType);
    CopyRowText(record.szInstrument, m_InquiryRow.instrument, sizeof m_InquiryRow.instrument);
    CopyRowText(record.szSymbol, m_InquiryRow.symbol, sizeof m_InquiryRow.symbol);
    // An instrument the master does not know is taken as a plain security (series, no expiry).
    ldb_instrument_info info{};
    char name[8] = {};
    // At most 7 bytes go into the 8-byte buffer, so the name always ends in a zero.
    std::memcpy(name, m_InquiryRow.instrument, strnlen(m_InquiryRow.instrument, 7));
    CKovaPlusDB* db = GetKovaPlusDB();
    // A return of 0 from GetInstrumentInfo means the instrument was found; with no database or no
    // match, the type is 0.
    const bool known = db && db->GetInstrumentInfo(name, &info) == 0;
    const int16_t type = known ? int16_t(info.instrument_id) : int16_t(0);
    // Types below 201 fill the series field; 201 and above fill expiry, strike and option type
    // instead. An unknown instrument is type 0 and gets the series.
    if (type < 201) {
        CopyRowText(record.szSeries, m_InquiryRow.series, sizeof m_InquiryRow.series);
    } else {
        CopyRowText(record.szExpiryDate, m_InquiryRow.settlementDate, sizeof m_InquiryRow.settlementDate);
        CopyRowText(record.szStrikePrice, m_InquiryRow.strike, sizeof m_InquiryRow.strike);
        CopyRowText(record.szOptionType, m_InquiryRow.optionType, sizeof m_InquiryRow.optionType);
    }
    // The price is cleared, so an order opened from this window starts with no price.
    std::memset(record.szPrice, 0, sizeof record.szPrice);
    return 1;
}

// --- Task -------------------------------------------------------------------------------------

void CMktInq::GetDefaultPlacement()
{
    CMDIChild* frame = GetParentFrame();
    if (!frame)
        return;
    const float Y = gApp.m_fYFactor;
    PLACEMENT_RECORD& p = frame->Placement();
    p.left = 0;
    // The default placement is a full-width band starting at 340*Y and 170 pixels tall: at a Y of
    // 1.5, it runs from 510 to 680.
    p.top = int(340 * Y);
    p.right = ScreenMetrics::Get().cxScreen;
    p.bottom = int(340 * Y + 165 + 5);
    kz::SetFixedPaneModes(p, 20, 1);
    SetCaption(QStringLiteral("Market Inquiry"));
}

QString CMktInq::SettingsText(const QRect& r, bool caption, const QString& title)
{
    // The right and bottom edges are left plus width and top plus height. A 300 by 100 rectangle
    // at (10,20), with a caption and the title "Market Inquiry", gives "10,20,310,120|1|Market
    // Inquiry|".
    return QStringLiteral("%1,%2,%3,%4|%5|%6|")
        .arg(r.left())
        .arg(r.top())
        .arg(r.left() + r.width())
        .arg(r.top() + r.height())
        .arg(caption ? 1 : 0)
        .arg(title);
}

BOOL CMktInq::SaveSettings(int index)
{
    CMDIChild* frame = GetParentFrame();
    const QRect r = frame ? frame->geometry() : geometry();
    const QString title = frame ? frame->windowTitle() : GetCaption();
    char name[32];
    std::snprintf(name, sizeof name, kz::reg::kMktInqFmt, index);
    CAppRegistry registry(gApp);
    // When the write returns 0, the user is told and SaveSettings returns 0.
    if (registry.WriteUserSettingValue(QString::fromLatin1(name), SettingsText(r, HasCaption() != 0, title)) == 0) {
        kz::MessageBox(QStringLiteral("Couldn't store column settings!"));
        return 0;
    }
    return 1;
}

int CMktInq::GetWindowId()
{
    SetFrameResizeLock(this, 1, true);
    // The id is 11000 plus the current count of market inquiry windows; the resize lock is set
    // before it is computed.
    return 11000 + gApp.GetTaskCount(kWindowType);
}

void RegisterMktInqView()
{
    // The factory makes a new window on each call.
    RegisterViewClass(CMktInq::kWindowType, "CMktInq", [] { return static_cast<CMDIChildView*>(new CMktInq); });
}
