/*
 * Builds what the main frame shows around its windows: the caption text from the two market
 * sessions in gApp plus the host clock, the toolbar with its generated icons and tooltips, and the
 * idle lock. CreateToolBar walks kToolbarItems and, for each button, draws on ToolbarTooltip,
 * ToolbarImage and ToolbarButtonData, storing the id in the action's data and the data word in its
 * "kzData" property. ApplyLogonLayout later reads those two values back to decide which buttons
 * stay visible. AutoLock::Check is fed every GUI event, and it calls its sign-off callback once
 * the period without a key press or click has run out.
 */
#include "shell/CMainFrameChrome.h"

#include "session/CAppSession.h"
#include "shell/CMDIChild.h"
#include "shell/CMDIChildView.h"
#include "platform/KzMessageBox.h"
#include "platform/KzMessageBoxUi.h"
#include "session/SessionCoreView.h"
#include "core/CSysTime.h"
#include "core/CommandIds.h"
#include "core/WindowTypes.h"
#include "shell/resources/Menus.h"
#include "shell/resources/StringTable.h"
#include "settings/CAppRegistry.h"

#include <QAction>
#include <QDialog>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QKeySequence>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>

// The menu and key tables live with the other resources; they are built with the frame.
#include "shell/resources/Accelerators.inc"
#include "shell/resources/Menus.inc"

namespace Chrome {
namespace {

// The toolbar in left-to-right order, where each 0 becomes a separator; some entries are plain
// numbers with no named constant.
constexpr int kToolbarItems[] = {7001, CommandId::MarketByPrice, CommandId::MarketMovement, CommandId::MarketInquiry, CommandId::AuctionInquiry, CommandId::SnapQuote, CommandId::MarketWatch, 0,    CommandId::BuyOrder, CommandId::SellOrder, CommandId::OrderModification,
                                 CommandId::OrderCancellation, 0,    CommandId::OutstandingOrders, CommandId::OrderStatus, CommandId::ActivityLog, CommandId::PreviousTrades, 0,    CommandId::NetPosition, CommandId::OnlineBackup, 7018, CommandId::SecurityList,
                                 7020, CommandId::MultipleIndex, 7022, 0,    7023, 0,    7024, 7025, 0,    32807, CommandId::Help};
// The buttons whose data word gets kUserButton; ApplyLogonLayout is allowed to show only these
// after a logon.
constexpr int kUserButtons[] = {CommandId::MarketByPrice, CommandId::MarketMovement, CommandId::MarketInquiry, CommandId::MarketWatch, CommandId::BuyOrder, CommandId::SellOrder, CommandId::OrderModification, CommandId::OrderCancellation, CommandId::OutstandingOrders,
                                CommandId::OrderStatus, CommandId::ActivityLog, CommandId::PreviousTrades, CommandId::NetPosition, CommandId::OnlineBackup, CommandId::SecurityList, 7020, CommandId::Help};

// Fixed-size buffers may have no terminator, so strnlen stops at the first NUL or at `size`;
// trailing spaces are then chopped, e.g. "AB  " followed by a NUL in an 8-byte field gives "AB".
QString Trimmed(const char* text, std::size_t size)
{
    QString s = QString::fromLatin1(text, static_cast<int>(strnlen(text, size)));
    while (s.endsWith(QLatin1Char(' ')))
        s.chop(1);
    return s;
}

QString Name(int m) { return Trimmed(gApp.m_MarketSession[m].m_szTraderName, sizeof gApp.m_MarketSession[m].m_szTraderName); }
// Unlike Name, the broker id is stopped at its NUL but its trailing spaces are kept.
QString Broker(int m) { return QString::fromLatin1(gApp.m_MarketSession[m].m_szBrokerId, static_cast<int>(strnlen(gApp.m_MarketSession[m].m_szBrokerId, sizeof gApp.m_MarketSession[m].m_szBrokerId))); }

// Only the two sessions, index 0 and 1, are ever consulted.
bool AnyLoggedOn() { return gApp.m_MarketSession[0].m_bLoggedOn || gApp.m_MarketSession[1].m_bLoggedOn; }

} // namespace

// Any type outside 0..5 yields an empty string, so an unknown type adds nothing to the caption.
QString UserTypeText(int type)
{
    static const char* const names[] = {"DEALER", "CONTROL0", "CONTROL1", "INQUIRY", "CORP MGR", "BR MGR"};
    if (type < 0 || type > 5)
        return {};
    return QStringLiteral(" [") + QLatin1String(names[type]) + QStringLiteral("] ");
}

// d is the first-logon market's index and c the current market's; any value other than 1 maps to
// 0. The first session's part is added only if it is logged on. The second part is added only when
// both sessions are logged on, and it repeats the trader name only when the two broker ids differ.
QString UserDetails(const QString& lead)
{
    const int d = (gApp.m_nFirstLogonMarket == 1) ? 1 : 0;
    const int c = (gApp.m_nCurrentMarket == 1) ? 1 : 0;
    QString text = lead;
    const CMarketSession& first = gApp.m_MarketSession[d];
    if (first.m_bLoggedOn) {
        text += Name(d);
        text += QStringLiteral(" [") + Broker(d) + QStringLiteral("] ");
        // Removes the space after "] " so the market label follows the bracket directly.
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        text += d == 0 ? QStringLiteral(" CM-") : QStringLiteral(" ZORA-");
        text += QString::number(first.m_lUserId) + UserTypeText(first.m_nUserType);
    }
    if (gApp.m_MarketSession[0].m_bLoggedOn && gApp.m_MarketSession[1].m_bLoggedOn) {
        const CMarketSession& other = gApp.m_MarketSession[c];
        text += QLatin1Char('/');
        if (Broker(d) != Broker(c))
            text += Name(c);
        text += c != 1 ? QStringLiteral(" CM-") : QStringLiteral(" ZORA-");
        text += QString::number(other.m_lUserId) + UserTypeText(other.m_nUserType);
    }
    return text;
}

// When no session is logged on, the fixed version text stands in for the user details.
QString CaptionText()
{
    QString text = QStringLiteral("KOVAZORA");
    text += AnyLoggedOn() ? UserDetails(QStringLiteral(" - ")) : QStringLiteral(" - Version 1. 3. 3");
    return text + QString::fromStdString(HostClock().GetCaptionText());
}

std::span<const int> ToolbarItems() { return kToolbarItems; }

// A linear scan of kUserButtons; every other id gets a data word of 0.
u32 ToolbarButtonData(int id)
{
    for (int user : kUserButtons)
        if (user == id)
            return kUserButton;
    return 0;
}

QString ToolbarTooltip(int id)
{
    // The text after the line break of the button's string; the menu entry's name and key
    // stand in for a button whose string the table does not hold.
    if (const char* text = LoadResString(static_cast<u32>(id))) {
        const QString s = QString::fromLatin1(text);
        // Only the part after the first newline is the tooltip; a string with no newline is used
        // whole.
        const int nl = s.indexOf(QLatin1Char('\n'));
        return nl >= 0 ? s.mid(nl + 1) : s;
    }
    for (const MenuPopup& popup : MainMenu())
        for (const MenuEntry& entry : popup.entries)
            if (entry.id == id) {
                QString s = QString::fromLatin1(entry.text);
                const int tab = s.indexOf(QLatin1Char('\t'));
                // With no tab, left(-1) returns the whole text. Ampersands are removed, so "&Buy
                // Order\tF1" becomes "Buy Order (F1)".
                QString name = s.left(tab).remove(QLatin1Char('&')).trimmed();
                return tab >= 0 ? name + QStringLiteral(" (") + s.mid(tab + 1).trimmed() + QLatin1Char(')') : name;
            }
    return {};
}

QString ToolbarGlyph(int id, const QString& label)
{
    switch (id) {
    case CommandId::BuyOrder: return QStringLiteral("B");
    case CommandId::SellOrder: return QStringLiteral("S");
    case CommandId::OrderModification: return QStringLiteral("M");
    case CommandId::OrderCancellation: return QStringLiteral("X");
    case CommandId::Help: return QStringLiteral("?");
    default: break;
    }
    // The initials of the command's first two words ("Market By Price" gives "MB"), else the
    // last characters of its key.
    QString glyph;
    // SkipEmptyParts guarantees that word[0] exists. Words that start with punctuation are
    // skipped, and at most two initials are taken.
    for (const QString& word : label.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (word[0].isLetterOrNumber() && glyph.size() < 2)
            glyph += word[0].toUpper();
    // For an empty label this gives the last two digits of the id.
    return glyph.isEmpty() ? QString::number(id).right(2) : glyph;
}

QIcon ToolbarImage(int id, const QString& label)
{
    // One colour per group of the bar: market pictures, orders (buy green, sell red), the
    // order and trade books, the dialogs, the rest.
    QColor fill(0x2f, 0x5d, 0x8a);
    // The tests run in order, so buy and sell win before the ranges. The ranges compare command
    // ids numerically and depend on how CommandId values are ordered; ids below OutstandingOrders
    // that are not orders keep the default blue.
    if (id == CommandId::BuyOrder)
        fill = QColor(0x1e, 0x7b, 0x34);
    else if (id == CommandId::SellOrder)
        fill = QColor(0xb0, 0x24, 0x24);
    else if (id == CommandId::OrderModification || id == CommandId::OrderCancellation)
        fill = QColor(0x8a, 0x5a, 0x12);
    else if (id >= CommandId::OutstandingOrders && id <= CommandId::PreviousTrades)
        fill = QColor(0x5e, 0x3c, 0x8c);
    else if (id >= CommandId::NetPosition && id <= 7022)
        fill = QColor(0x1f, 0x6f, 0x6f);
    else if (id > 7022)
        fill = QColor(0x55, 0x55, 0x55);
    QPixmap image(16, 16);
    // The pixmap is filled transparent so the area outside the rounded square stays clear.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    const QString glyph = ToolbarGlyph(id, label);
    QFont font(QStringLiteral("Verdana"));
    // Two letters get the smaller size so both fit within 16 pixels.
    font.setPixelSize(glyph.size() > 1 ? 8 : 11);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, glyph);
    // The painter is ended before the pixmap is copied into the icon.
    p.end();
    return QIcon(image);
}

QToolBar* CreateToolBar(QWidget* parent, std::function<void(int)> onCommand)
{
    auto* bar = new QToolBar(parent);
    bar->setObjectName(QStringLiteral("toolbar128"));
    bar->setIconSize(QSize(16, 16));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    for (int id : kToolbarItems) {
        if (id == 0) {
            bar->addSeparator();
            continue;
        }
        // A button shows its 16 x 16 image; its name (the command's, or its key when the menu has
        // no entry for it) is the action's text, shown by the customisation dialog.
        const QString tip = ToolbarTooltip(id);
        // The tooltip's text before " (", i.e. the command's name without its key.
        QString label = tip.section(QStringLiteral(" ("), 0, 0);
        if (label.isEmpty()) {
            // If several accelerators share the id, the last one found supplies the label.
            for (const AccelEntry& key : AcceleratorTable(kAccelTableSession))
                if (key.id == id)
                    label = QKeySequence(key.key).toString(QKeySequence::NativeText);
        }
        // The number is the last fallback, so every action has non-empty text.
        const QString name = label.isEmpty() ? QString::number(id) : label;
        QAction* action = bar->addAction(ToolbarImage(id, name), name);
        action->setToolTip(tip);
        action->setData(id);
        action->setProperty("kzData", static_cast<uint>(ToolbarButtonData(id)));
        // onCommand is captured by copy for each action; a null function makes clicks do nothing.
        QObject::connect(action, &QAction::triggered, bar, [onCommand, id] {
            if (onCommand)
                onCommand(id);
        });
    }
    return bar;
}

void ApplyLogonLayout(QToolBar* toolbar, const ToolbarLayout& layout)
{
    if (!toolbar)
        return;
    // First pass: every button that is not a user button is hidden, while user buttons keep their
    // current visibility.
    for (QAction* action : toolbar->actions())
        if (!action->isSeparator() && !(action->property("kzData").toUInt() & kUserButton))
            action->setVisible(false);
    // Second pass: a negative entry hides its button, and a positive entry shows it only if it is
    // a user button; 0 entries are skipped.
    for (int entry : layout.buttons) {
        if (entry == 0)
            continue;
        const int id = entry < 0 ? -entry : entry;
        for (QAction* action : toolbar->actions())
            if (!action->isSeparator() && action->data().toInt() == id)
                action->setVisible(entry > 0 && (action->property("kzData").toUInt() & kUserButton));
    }
}

int AutoLock::Period()
{
    // Uses the first-logon market's period, in seconds (Check multiplies it by 1000).
    const int market = gApp.m_nFirstLogonMarket == 1 ? 1 : 0;
    return gApp.m_MarketSession[market].m_nAutoLockPeriod;
}

bool AutoLock::IsArmed()
{
    // Without a logon task window the lock is never armed.
    auto* logon = dynamic_cast<CMDIChildView*>(gApp.GetTaskInfo(WindowType::Logon, 0).pWnd);
    if (!logon)
        return false;
    CMDIChild* frame = logon->GetParentFrame();
    // Uses the frame's visibility when there is a frame, otherwise the view's own.
    const bool logonHidden = frame ? !frame->isVisible() : !logon->isVisible();
    return logonHidden && AnyLoggedOn() && !gApp.m_bSignOffInProgress && Period() != 0;
}

void AutoLock::Check(InputKind kind, u32 now)
{
    // Milliseconds; e.g. a period of 300 gives 300000.
    const u32 span = static_cast<u32>(Period()) * 1000u;
    const bool armed = IsArmed();
    // The period starts afresh when the lock becomes armed: the deadline of the last check
    // before may have been counted with no period at all (a logon sets it just before the
    // session comes to the front), and must not lock the terminal the moment a session starts.
    if (!armed || !m_bArmed || kind == InputKind::Key || kind == InputKind::MouseButton) {
        m_nDeadline = now + span;
        m_bArmed = armed;
        return;
    }
    if (m_nDeadline < now) {
        // m_bOpen keeps events that arrive while the modal dialog runs from starting a second
        // sign-off.
        if (!m_bOpen) {
            m_bOpen = true;
            if (m_runSignOff)
                m_runSignOff();
            m_bOpen = false;
        }
        // Period() is read again after the dialog returns instead of reusing span.
        m_nDeadline = now + static_cast<u32>(Period()) * 1000u;
    }
}

void RunSignOffDialog(QWidget* parent)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Sign Off"));
    dialog.setProperty("kzLocked", true);
    // The layout and the label are parented to the stack dialog, so they are destroyed along with
    // it.
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Terminal locked"), &dialog));
    kz::ExecDialog(&dialog, QStringLiteral("Sign Off"));
}

} // namespace Chrome
