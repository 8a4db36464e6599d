/*
 * A base window for inquiry windows that holds the criteria fields and statics in slot arrays, the
 * status line buffer, the colours, the context menus, the frame placement and the saved settings.
 * WindowProc handles data blocks, the reset of the primary window, colour changes and the two
 * shared menu commands, and passes every other message to CMDIChildView. A derived window first
 * widens the slot arrays with AddOwnSlots, then lays out its fields with CreateOwnFieldRow. It
 * routes its own command ids through ResultWindowProc, which falls back to this WindowProc.
 * EnableCriteriaControls shares one file-wide flag array across all windows, so each disabling
 * call must be followed by an enabling call that restores and clears it.
 */
#include "inquiries/CComInquiryWnd.h"

#include "controls/CGEdit.h"
#include "controls/CGStatic.h"
#include "core/CommandIds.h"
#include "inquiries/InquiryStrings.h"
#include "shell/WindowServices.h"
#include "core/ORDER_INIT_DATA.h"
#include "platform/KzKeys.h"
#include "platform/KzMessageBox.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "session/CUtility.h"
#include "settings/CAppRegistry.h"
#include "settings/KzSettingNames.h"
#include "shell/CAppCommands.h"
#include "shell/CAppFactory.h"
#include "shell/CMDIChild.h"
#include "shell/CUtilSession.h"
#include "shell/MdiHost.h"
#include "shell/ReportPrinting.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QStyle>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

#include <algorithm>
#include <cstdio>
#include <cstring>

// One flag per criteria slot. A disabling call sets the flag for each field that was shown and
// enabled, and an enabling call clears them all.
int g_CriteriaEnabledFlags[18] = {};

using kz::controls::ToQColor;

CComInquiryWnd::CComInquiryWnd()
{
    SetWindowType(kWindowType);
    // The slot counts are set before OnCreate runs.
    SetSlotCounts(kCriteriaCount, 0, kStaticCount);
    OnCreate();
}

CComInquiryWnd::~CComInquiryWnd()
{
    // The criteria, saved criteria and status buffers are zeroed, and the pending inquiry is
    // released.
    std::memset(m_Criteria, 0, sizeof m_Criteria);
    std::memset(m_SavedCriteria, 0, sizeof m_SavedCriteria);
    std::memset(m_szStatus, 0, sizeof m_szStatus);
    m_pPendingInquiry.reset();
}

QString CComInquiryWnd::KindTitle(int kind)
{
    static constexpr int kTitleIds[] = {61440, 61441, 61442, 61443, 65083, 65092, 65098, 11000, 11001, 0, 65255};
    // Eleven kinds have a title; a kind outside 0..10 gets an empty string.
    if (kind < 0 || kind >= int(std::size(kTitleIds)))
        return {};
    return InquiryString(kTitleIds[kind]);
}

// --- Status line and criteria state ---------------------------------------------------------------

int CComInquiryWnd::SetStatusText(UINT stringId, int)
{
    // The second argument is ignored, and the result is always 1.
    SetStatusLine(InquiryString(int(stringId)));
    return 1;
}

void CComInquiryWnd::SetStatusLine(const QString& text)
{
    // The text is cut to one byte less than the buffer, so a terminator always remains. Clearing
    // the buffer first leaves nothing of a longer earlier text, and the static shows exactly what
    // StatusText returns.
    const QByteArray bytes = text.toLatin1().left(int(sizeof m_szStatus) - 1);
    std::memset(m_szStatus, 0, sizeof m_szStatus);
    std::memcpy(m_szStatus, bytes.constData(), std::size_t(bytes.size()));
    if (CGStatic* status = GetStatic(kStatusStatic))
        status->setText(QString::fromLatin1(m_szStatus));
}

QString CComInquiryWnd::StatusText() const { return QString::fromLatin1(m_szStatus); }

void CComInquiryWnd::EnableCriteriaControls(BOOL enable)
{
    // Only a disabling call records state: every criteria field that is shown and enabled is
    // marked. Marks from an earlier disabling call that was not yet undone stay set.
    if (!enable)
        for (int i = 0; i < kCriteriaCount; ++i)
            if (QWidget* w = GetControl(i); w && !w->isHidden() && w->isEnabled())
                g_CriteriaEnabledFlags[i] = 1;
    QWidget* focused = QApplication::focusWidget();
    // Only marked fields change. Example: fields 2 and 5 are enabled and 5 has the focus.
    // Disabling marks both but turns off only 2; enabling turns both on and clears the marks. An
    // enabling call with no marks changes no field.
    for (int i = 0; i < kCriteriaCount; ++i) {
        QWidget* w = GetControl(i);
        // The focused field keeps its state: disabling it would throw the focus away.
        if (g_CriteriaEnabledFlags[i] == 1 && w && w != focused)
            w->setEnabled(enable != 0);
    }
    if (enable) {
        // Focus returns to the market type field only when the window is visible.
        if (isVisible())
            FocusField(FMarketType);
        std::memset(g_CriteriaEnabledFlags, 0, sizeof g_CriteriaEnabledFlags);
    }
}

void CComInquiryWnd::GetReplyErrorText(const uint8_t* reply, std::size_t length, QString& text, int market)
{
    // The market is narrowed to i16 for the session helper.
    CUtilSession::GetReplyErrorTextString(reinterpret_cast<const char*>(reply), length, text, i16(market), 1);
}

QString CComInquiryWnd::FieldText(int field) const
{
    // A slot that is empty or holds no edit gives an empty string; the setters below ignore such a
    // slot.
    auto* edit = qobject_cast<CGEdit*>(GetControl(field));
    return edit ? edit->text() : QString();
}

void CComInquiryWnd::SetFieldText(int field, const QString& text)
{
    if (auto* edit = qobject_cast<CGEdit*>(GetControl(field)))
        edit->setText(text);
}

bool CComInquiryWnd::IsFieldEnabled(int field) const
{
    QWidget* w = GetControl(field);
    // An empty slot counts as neither enabled nor shown.
    return w && w->isEnabled();
}

bool CComInquiryWnd::IsFieldShown(int field) const
{
    QWidget* w = GetControl(field);
    return w && !w->isHidden();
}

void CComInquiryWnd::ShowResultTitle(const QString& text, int top, int height)
{
    CGStatic* title = GetStatic(kTitleStatic);
    if (!title)
        return;
    const double f = gApp.m_fXFactor;
    // The left edge (205) and the width (300) scale with the horizontal factor; top and height are
    // used as given.
    title->setGeometry(int(205 * f), top, int(300 * f), height);
    title->setText(text);
    title->show();
}

QString CComInquiryWnd::TitleText() const
{
    CGStatic* title = GetStatic(kTitleStatic);
    return title ? title->text() : QString();
}

void CComInquiryWnd::ShowField(int field, bool show)
{
    if (QWidget* w = GetControl(field))
        w->setVisible(show);
}

void CComInquiryWnd::EnableField(int field, bool enable)
{
    if (QWidget* w = GetControl(field))
        w->setEnabled(enable);
}

void CComInquiryWnd::FocusField(int field)
{
    if (QWidget* w = GetControl(field))
        w->setFocus(Qt::OtherFocusReason);
}

void CComInquiryWnd::ShowTask(bool show)
{
    // With a frame, the frame shows or hides the task; without one, the window itself is shown or
    // hidden.
    if (CMDIChild* frame = GetParentFrame())
        frame->SetTaskVisible(show ? SW_SHOW : SW_HIDE);
    else
        setVisible(show);
}

void CComInquiryWnd::SetResizeLock(u8 value)
{
    if (CMDIChild* frame = GetParentFrame())
        frame->SetResizeLock(value);
}

void CComInquiryWnd::SetAndSaveResizeLock(u8 value)
{
    if (CMDIChild* frame = GetParentFrame())
        frame->SetAndSaveResizeLock(value);
}

// --- Colours --------------------------------------------------------------------------------------

void CComInquiryWnd::TakeDefaultColours(const COLOR_INQUIRY* defaults)
{
    if (defaults)
        m_Colours = *defaults;
}

void CComInquiryWnd::ApplyColours()
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    // The window background takes the caption background colour.
    pal.setColor(QPalette::Window, ToQColor(m_crCaptionBk));
    setPalette(pal);
    for (int i = 0; i < kStaticCount; ++i) {
        CGStatic* s = GetStatic(i);
        if (!s)
            continue;
        // The status static takes the status colour pair; every other static takes the caption
        // pair.
        const bool status = i == kStatusStatic;
        QPalette sp = s->palette();
        sp.setColor(QPalette::WindowText, ToQColor(status ? m_crStatusText : m_crCaptionText));
        sp.setColor(QPalette::Window, ToQColor(status ? m_crStatusBk : m_crCaptionBk));
        s->setPalette(sp);
        s->setAutoFillBackground(true);
        // A static paints with its own pair, not its palette.
        s->SetColours(status ? m_crStatusText : m_crCaptionText, status ? m_crStatusBk : m_crCaptionBk);
    }
    // An enabled field is white; a disabled one is drawn like a static on grey.
    for (int i = 0; i < kCriteriaCount; ++i)
        if (QWidget* w = GetControl(i)) {
            QPalette ep = w->palette();
            // The edit background follows the enabled state, so a disabled field is visibly grey.
            ep.setColor(QPalette::Active, QPalette::Base, Qt::white);
            ep.setColor(QPalette::Inactive, QPalette::Base, Qt::white);
            ep.setColor(QPalette::Disabled, QPalette::Base, QColor(200, 200, 200));
            w->setPalette(ep);
        }
    update();
}

// --- Keys, focus, context menu --------------------------------------------------------------------

void CComInquiryWnd::OnControlKey(UINT, UINT key, int)
{
    // Any key but Enter (13) replaces the status line with string 0.
    if (key != 13)
        SetStatusText(0);
}

void CComInquiryWnd::keyPressEvent(QKeyEvent*)
{
    // Esc typed on the window itself does not close it: the criteria fields' keys arrive as
    // their notifications.
}

void CComInquiryWnd::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
    // The auction inquiry starts at the symbol field; every other kind starts at the market type
    // field.
    FocusField(m_nInquiryKind == AuctionInquiry ? FSymbol : FMarketType);
    SetStatusText(0);
}

QStringList CComInquiryWnd::ContextMenuTexts() const
{
    QStringList texts{QStringLiteral("System Config&uration")};
    const CMDIChild* frame = GetParentFrame();
    // Without a frame the state is taken as kStateOff, so the caption item is offered. When the
    // caption is locked either way, the item is left out.
    const u8 state = frame ? frame->Placement().byCaptionState : u8(kStateOff);
    if (state != kStateOffLocked && state != kStateOnLocked)
        texts << (m_bCaptionShown == 1 ? QStringLiteral("&Hide Caption") : QStringLiteral("&Show Caption"));
    return texts;
}

void CComInquiryWnd::contextMenuEvent(QContextMenuEvent* e)
{
    const QStringList texts = ContextMenuTexts();
    QMenu menu(this);
    // The system configuration item is always present, so texts[0] always exists.
    menu.addAction(texts[0], this, [this] { OnContextCommand(SysConfigCommand); });
    if (texts.size() > 1) {
        menu.addSeparator();
        menu.addAction(texts[1], this, [this] { OnContextCommand(CaptionCommand); });
    }
    menu.exec(e->globalPos());
}

void CComInquiryWnd::OnContextCommand(int id)
{
    if (id == SysConfigCommand) {
        // The system configuration opens on its colours page.
        gApp.SelectColourPage(GetWindowType(), this);
        CAppCommands::OnCommand(CommandId::SysConfig);
    } else if (id == CaptionCommand) {
        // The flag flips first. The frame caption is toggled only when its state differs from the
        // flag, so an already matching frame is left alone.
        m_bCaptionShown = m_bCaptionShown ? 0 : 1;
        if (CMDIChild* frame = GetParentFrame())
            if (frame->HasCaption() != (m_bCaptionShown != 0))
                ToggleFrameCaption(0);
    }
}

// Each action calls `command` with its own id, which the caller picks through `items`. The column
// entries sit in a checkable submenu, and Print Preview and Print are disabled while report
// printing is unavailable.
void CComInquiryWnd::ExecResultMenu(const ResultMenuItems& items, const std::function<void(int)>& command,
                                    const QPoint& at)
{
    QMenu menu(this);
    auto add = [&](QMenu* m, const QString& text, int id) {
        QAction* a = m->addAction(text);
        // Each connection keeps its own copy of the command function.
        connect(a, &QAction::triggered, this, [command, id] { command(id); });
        return a;
    };
    add(&menu, QStringLiteral("System Config&uration"), SysConfigCommand);
    menu.addSeparator();
    add(&menu, items.gridLinesShown ? QStringLiteral("Hide &Grid Lines") : QStringLiteral("Show &Grid Lines"),
        items.gridLines);
    add(&menu, items.headerShown ? QStringLiteral("Hide &Header") : QStringLiteral("Show &Header"), items.header);
    add(&menu, IsCaptionShown() ? QStringLiteral("Hide &Caption") : QStringLiteral("Show &Caption"), CaptionCommand);
    QMenu* columns = menu.addMenu(QStringLiteral("&Columns Visible"));
    for (const ResultMenuItems::Column& c : items.columns) {
        QAction* a = add(columns, c.text, c.command);
        a->setCheckable(true);
        a->setChecked(c.shown);
    }
    menu.addSeparator();
    const bool busy = !reportprint::Available();
    add(&menu, QStringLiteral("Print P&review"), items.preview)->setEnabled(!busy);
    add(&menu, QStringLiteral("&Print"), items.print)->setEnabled(!busy);
    menu.addSeparator();
    add(&menu, QStringLiteral("&Export"), items.exportFile);
    add(&menu, QStringLiteral("&Copy"), items.copy);
    menu.exec(at);
}

// --- Placement, settings, ids ---------------------------------------------------------------------

void CComInquiryWnd::GetDefaultPlacement()
{
    // Without a frame no placement is set.
    CMDIChild* frame = GetParentFrame();
    if (!frame)
        return;
    PLACEMENT_RECORD& p = frame->Placement();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int width = screen ? screen->geometry().width() : 800;
    p.left = 0;
    // The window spans the width of the primary screen (800 when there is none). It starts 355
    // rows down, scaled by the vertical factor, and is 130 high; with a factor of 1 that is top
    // 355, bottom 485.
    p.top = int(355 * gApp.m_fYFactor);
    p.right = width;
    p.bottom = p.top + 130;
    p.nMinWidth = 300;
    p.nMinHeight = 120;
    p.nMaxWidth = 700;
    p.nMaxHeight = 158;
    kz::SetFixedPaneModes(p, 30, 1);
    frame->setWindowTitle(QString());
}

CMDIChild* CComInquiryWnd::PlaceFrameByDefault()
{
    // The qualified call runs this placement even when a derived window overrides
    // GetDefaultPlacement.
    CComInquiryWnd::GetDefaultPlacement();
    return GetParentFrame();
}

void CComInquiryWnd::PlaceResultFrame(int top, int bottom, const QString& title)
{
    CMDIChild* frame = PlaceFrameByDefault();
    if (!frame)
        return;
    PLACEMENT_RECORD& p = frame->Placement();
    p.top = top;
    p.bottom = bottom;
    // The result frame is fixed at 700 by 203, with the given top and bottom.
    p.nMinWidth = p.nMaxWidth = 700;
    p.nMinHeight = p.nMaxHeight = 203;
    p.byTitleLimit = 60;
    frame->setWindowTitle(title);
}

// Nothing is loaded; the result is always TRUE.
BOOL CComInquiryWnd::LoadSettings() { return TRUE; }

BOOL CComInquiryWnd::SaveSettings(int index)
{
    CMDIChild* frame = GetParentFrame();
    QRect r = frame ? frame->frameGeometry() : QRect();
    if (frame) {
        const CMdiHost* host = CMdiHost::Get();
        // The rectangle is stored in screen coordinates.
        r.moveTopLeft(host ? host->ClientToScreen(r.topLeft()) : r.topLeft());
        // The rectangle is written as if the toolbar and the menu bar were shown.
        if (host && !host->IsToolbarVisible())
            r.translate(0, host->GetToolbarHeight());
        if (host && !host->HasMenu())
            r.translate(0, QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight));
    }
    const QString title = frame ? frame->windowTitle() : QString();
    // The value has the form "left,top,right,bottom|caption|title|", with an empty title written
    // as one space. A frame at 10,20 sized 700 by 203, with a caption and the title "X", gives
    // "10,20,710,223|1|X|". Without a frame the empty rectangle gives "0,0,0,0|0| |".
    const QString value = QString::asprintf("%d,%d,%d,%d|%d|", r.left(), r.top(), r.left() + r.width(),
                                            r.top() + r.height(), frame && frame->HasCaption() ? 1 : 0) +
                          (title.isEmpty() ? QStringLiteral(" ") : title) + QStringLiteral("|");
    char name[32];
    std::snprintf(name, sizeof name, kz::reg::kComInqFmt, index);
    CAppRegistry registry(gApp);
    // A failed write shows a message and returns FALSE.
    if (registry.WriteUserSettingValue(QString::fromLatin1(name), value) == 0) {
        kz::MessageBox(QStringLiteral("Couldn't store column settings!"));
        return FALSE;
    }
    return TRUE;
}

int CComInquiryWnd::GetWindowId()
{
    // The id is the type times 1000 plus the open tasks of that type; type 37 with two tasks gives
    // 37002.
    return GetWindowType() * 1000 + gApp.GetTaskCount(GetWindowType());
}

BOOL CComInquiryWnd::GetOrderRecord(ORDER_INIT_DATA* record)
{
    const int count = gApp.GetTaskCount(WindowType::MarketWatch);
    // The first visible market watch fills the record and the source is set to 8. With none
    // visible the record is left untouched, and the result is TRUE either way.
    for (int i = 0; i < count; ++i) {
        auto* watch = dynamic_cast<CMDIChildView*>(gApp.GetTaskInfo(WindowType::MarketWatch, i).pWnd);
        if (!watch || !watch->isVisible())
            continue;
        watch->GetOrderRecord(record);
        static_cast<ORDER_INIT_DATA*>(record)->nSource = 8;
        break;
    }
    return TRUE;
}

// --- Messages -------------------------------------------------------------------------------------

LRESULT CComInquiryWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DATA_BLOCK: return OnDataBlock(wParam, lParam);
    case WM_RESET_TASK:
        // Another window took up a contract (outstanding orders, snap quote): the primary inquiry
        // window forgets the one typed here. The derived windows answer it themselves.
        if (GetWindowType() != kWindowType)
            break;
        ResetCriteria();
        return 1;
    case WM_APPLY_COLOURS:
        ApplyColours();
        update();
        return 0;
    case WM_COMMAND: {
        // The command id is in the low 16 bits.
        const int id = int(wParam & 0xFFFF);
        if (id == SysConfigCommand || id == CaptionCommand) {
            OnContextCommand(id);
            return 0;
        }
        break;
    }
    default: break;
    }
    return CMDIChildView::WindowProc(message, wParam, lParam);
}

// --- What the derived windows share -------------------------------------------------------------

int CComInquiryWnd::CurrentMarket()
{
    // The result is the lending market (1) when market 1 is logged on and market 0 is not, or when
    // market 1 was logged on first. With both logged on and market 0 first, it is 0.
    const bool lending = gApp.m_MarketSession[1].m_bLoggedOn &&
                         (!gApp.m_MarketSession[0].m_bLoggedOn || gApp.m_nFirstLogonMarket == 1);
    return lending ? 1 : 0;
}

void CComInquiryWnd::HandOrderOn(const ORDER_INIT_DATA& record) { kz::StartOrder(record); }

bool CComInquiryWnd::IsClientListKey(WPARAM field, const NMHDR* pHdr, int accountField)
{
    // Only Ctrl+Down in the account field opens the client list.
    return pHdr && int(field) == accountField && pHdr->code == UINT(VK_DOWN) &&
           (QGuiApplication::keyboardModifiers() & Qt::ControlModifier);
}

void CComInquiryWnd::OpenClientList(int market)
{
    if (kz::ClientDialogs* dialogs = kz::Service<kz::ClientDialogs>())
        dialogs->OpenClientList(this, GetWindowType(), GetSafeHwnd(), market);
}

LRESULT CComInquiryWnd::OnClientSelected(WPARAM wParam, LPARAM lParam, int accountField)
{
    CUtility::ConsumeDataBlock(wParam, lParam, [this, accountField](const unsigned char* data, std::size_t length) {
        const char* text = reinterpret_cast<const char*>(data);
        // At most 10 bytes are read, stopping at the first NUL. An empty account leaves the field
        // as it was.
        const QString account = QString::fromLatin1(text, qsizetype(strnlen(text, std::min<std::size_t>(length, 10))));
        if (!account.isEmpty())
            SetFieldText(accountField, account);
    });
    // The account field is selected and focused even when no account came back.
    if (auto* account = qobject_cast<CGEdit*>(GetControl(accountField))) {
        account->selectAll();
        account->setFocus();
    }
    return 1;
}

InquirySession CComInquiryWnd::SessionOf(int market)
{
    // Any nonzero market takes session 1.
    const CMarketSession& ms = gApp.m_MarketSession[market == 0 ? 0 : 1];
    InquirySession session;
    session.market = market == 0 ? 0 : 1;
    session.userId = ms.m_lUserId;
    session.branchId = ms.m_nBranchId;
    session.userType = ms.m_nUserType;
    session.managerType = ms.m_nManagerType;
    return session;
}

LRESULT CComInquiryWnd::ResultWindowProc(UINT message, WPARAM wParam, LPARAM lParam, int first, int last,
                                         const std::function<void(int)>& command)
{
    const int id = int(wParam & 0xFFFF);
    // Command ids from first to last inclusive go to `command` and return 1.
    if (message == WM_COMMAND && id >= first && id <= last) {
        command(id);
        return 1;
    }
    // The qualified call goes straight to the base WindowProc, so a derived WindowProc that routes
    // through here is not entered again.
    return CComInquiryWnd::WindowProc(message, wParam, lParam);
}

void CComInquiryWnd::AddOwnSlots(int fields, int statics)
{
    // Both counts are the base counts plus the window's own. resize keeps the pointers already
    // stored and fills the new slots with null.
    m_nEditSlots = kCriteriaCount + fields;
    m_nStaticSlots = kStaticCount + statics;
    m_Controls.resize(std::size_t(m_nEditSlots), nullptr);
    m_Statics.resize(std::size_t(m_nStaticSlots), nullptr);
}

void CComInquiryWnd::CreateOwnFieldRow(std::initializer_list<OwnFieldLayout> row, int captionTop, int editTop,
                                       int height, COLORREF text, COLORREF back)
{
    const double f = gApp.m_fXFactor;
    for (const OwnFieldLayout& o : row) {
        // The caption and its edit share one left edge and one width, both scaled horizontally;
        // the caption sits at captionTop and the edit at editTop.
        const int left = int(o.left * f), width = int(o.width * f);
        CreateStatic(QString::fromLatin1(o.text), (o.centred ? 1u : 0u) | WS_VISIBLE,
                     QRect(left, captionTop, width, height), this, 0, text, back, o.caption);
        CreateEdit(QString(), WS_VISIBLE | o.style, QRect(left, editTop, width, height), this, o.field,
                   UINT(o.kind), 1, 0, o.lookupKind);
        // The length limit applies only when it is above 0.
        if (auto* edit = qobject_cast<CGEdit*>(GetControl(o.field)); edit && o.limit > 0)
            edit->setMaxLength(o.limit);
    }
}

int CComInquiryWnd::PagingKeyOf(int qtKey)
{
    // The Qt paging keys map to the key codes 33 to 36 that OnPagingKey takes; any other key gives
    // 0.
    switch (qtKey) {
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    default: return 0;
    }
}

// --- Installation ---------------------------------------------------------------------------------

void InstallComInquiryWindow()
{
    // The factory creates a new window each time the class is opened.
    RegisterViewClass(CComInquiryWnd::kWindowType, "CComInquiryWnd",
                      [] { return static_cast<CMDIChildView*>(new CComInquiryWnd); });
    // Market by price and market inquiry are the application's own commands; market by order
    // (F5, and the market watch's odd lot and auction rows) opens the same window with kind 0.
    CAppCommands::SetCommandHandler(CommandId::MarketByOrder, [] {
        // Hidden and freed first when it is open (hide mode 1), like the other two.
        CAppCommands::OpenTaskWindow(-1, WindowType::ComInquiryWnd, false, 1, CComInquiryWnd::MarketByOrder);
    });
}
