/*
 * Runs the sign-off bar, a frameless, application-modal dialog laid across the bottom of the main
 * frame, with three states that share one prompt label. The choice state offers Permanent,
 * Temporary and Exit. Permanent leads to a confirmation that logs a market off, and Temporary
 * leads to a lock that sets the terminal-locked flags in gApp and waits for a password checked
 * against the logged-on sessions. The flags m_bChoiceShown, m_bConfirmShown and m_bPasswordShown
 * record the states, and Enter, Esc and closing act on them rather than on QDialog's defaults.
 * g_pOpenBar holds the bar from its first program show until it ends, hides or is destroyed, and
 * m_nFailed counts wrong passwords so that a wrong one at 2 logs every market off.
 */
#include "logon/CSignOff.h"
#include "controls/WireText.h"

#include "logon/CLogOffDlg.h"

#include "core/CMD5.h"
#include "core/WindowTypes.h"
#include "session/CAppSession.h"
#include "shell/CUtilSession.h"
#include "shell/MdiHost.h"
#include "platform/KzMessageBox.h"
#include "platform/KzMessageBoxUi.h"
#include "platform/KzWindow.h"
#include "settings/CAppRegistry.h"
#include "settings/UtilLog.h"

#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* kCaption = "KOVAZORA";
constexpr const char* kChoicePrompt = "SIGN OFF";
constexpr const char* kConfirmPrompt = "Are You Sure You Want To Sign Off ?";
constexpr const char* kLockedPrompt = "Enter Your Password or Sign Off";
constexpr const char* kWrongPassword = "Invalid Password confirmation - Please confirm";
constexpr const char* kOfflineRefusal = "Off-line order entry is in progress, can not log out";
// Save mode of a log-off that saves nothing (the forced log-off after wrong passwords).
constexpr int kSaveNothing = 3;

// Geometry of the bar (pixels).
constexpr int kBarHeight = 50;
// The bar's top sits 86 pixels above the frame's outer bottom edge.
constexpr int kBarTopAboveFrameBottom = 86;
constexpr int kButtonWidth = 75;
// Controls are 22 pixels high from y 19, and the prompt above them is 15 pixels high from y 2.
constexpr int kControlTop = 19;
constexpr int kControlHeight = 41 - 19;
constexpr int kEditWidth = 100;
constexpr int kPromptWidth = 259;
constexpr int kPromptTop = 2;
constexpr int kPromptHeight = 17 - 2;

// The bar currently shown, if any, as returned by Current().
CSignOff* g_pOpenBar = nullptr;

QPushButton* makeButton(QWidget* parent, const char* text, int id)
{
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    // Each control carries its id both as the dlgId property and in its object name, matching the
    // ids Control() maps.
    button->setProperty("dlgId", id);
    button->setObjectName(QStringLiteral("SignOff%1").arg(id));
    return button;
}

} // namespace

CSignOff::CSignOff(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setProperty("dlgId", kDialogId);
    setWindowTitle(QString());
    // The bar keeps the whole program to itself while it is up.
    setWindowModality(Qt::ApplicationModal);

    m_pPermanent = makeButton(this, "&Permanent", kPermanent);
    m_pTemporary = makeButton(this, "&Temporary", kTemporary);
    m_pExitChoice = makeButton(this, "E&xit", kExitChoice);
    m_pEnter = makeButton(this, "&Enter", kEnter);
    m_pExitConfirm = makeButton(this, "E&xit", kExitConfirm);
    m_pPrompt = new QLabel(this);
    m_pPrompt->setProperty("dlgId", kPrompt);
    m_pPrompt->setObjectName(QStringLiteral("SignOff%1").arg(kPrompt));
    m_pPassword = new QLineEdit(this);
    m_pPassword->setProperty("dlgId", kPassword);
    m_pPassword->setObjectName(QStringLiteral("SignOff%1").arg(kPassword));
    m_pPassword->setEchoMode(QLineEdit::Password);
    // Eight characters, the same cut that PasswordMatches and CheckPassword make.
    m_pPassword->setMaxLength(kPasswordLength);
    // The logon's Password takes these characters: another could only stand for one of them.
    kz::controls::LimitToWire(m_pPassword, UtilText::WireSet::Graphic);

    connect(m_pPermanent, &QPushButton::clicked, this, [this] { OnPermanent(); });
    connect(m_pTemporary, &QPushButton::clicked, this, [this] { OnTemporary(); });
    // Exit in the choice state ends the bar with IDCANCEL directly.
    connect(m_pExitChoice, &QPushButton::clicked, this, [this] { EndBar(IDCANCEL); });
    connect(m_pEnter, &QPushButton::clicked, this, [this] { OnConfirmSignOff(); });
    connect(m_pExitConfirm, &QPushButton::clicked, this, [this] { OnExitConfirm(); });

    // Nothing shows until OnInitDialog picks a state.
    HideAllControls();
}

CSignOff::~CSignOff()
{
    // Clearing g_pOpenBar here keeps Current() from returning a destroyed bar.
    FreeCursor();
    if (g_pOpenBar == this)
        g_pOpenBar = nullptr;
}

CSignOff* CSignOff::Current() { return g_pOpenBar; }

QWidget* CSignOff::Frame() const
{
    // This is the top-level window of the parent. It is null without a parent, and LayOut then
    // spans the screen.
    return parentWidget() ? parentWidget()->window() : nullptr;
}

QWidget* CSignOff::Control(int id) const
{
    switch (id) {
    case kPermanent: return m_pPermanent;
    case kTemporary: return m_pTemporary;
    case kExitChoice: return m_pExitChoice;
    case kPrompt: return m_pPrompt;
    case kEnter: return m_pEnter;
    case kExitConfirm: return m_pExitConfirm;
    case kPassword: return m_pPassword;
    default: return nullptr;
    }
}

QString CSignOff::PromptText() const
{
    return m_pPrompt->isVisibleTo(const_cast<CSignOff*>(this)) ? m_pPrompt->text() : QString();
}

// ---- initialisation and layout ----

void CSignOff::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only a show made by the program initialises the bar, and only once while it is the open bar.
    // A spontaneous show from the window system keeps the current state.
    if (!event->spontaneous() && g_pOpenBar != this) {
        g_pOpenBar = this;
        OnInitDialog();
    }
}

void CSignOff::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (!event->spontaneous()) {
        FreeCursor();
        if (g_pOpenBar == this)
            g_pOpenBar = nullptr;
    }
}

void CSignOff::OnInitDialog()
{
    // The bar may have been left transparent, so it is made visible before anything is laid out.
    SetBarHidden(false);
    LayOut();
    // Both Leave calls clear their state flags before the choice is shown, so a reopened bar never
    // starts with a stale lock or confirmation.
    LeaveLocked();
    LeaveConfirmation();
    ShowChoice();
    m_nFailed = 0;
    SetLocked(false);
    // With m_bStartLocked set beforehand, the bar opens straight in the lock, and the flag is used
    // once.
    if (m_bStartLocked) {
        OnTemporary();
        m_bStartLocked = 0;
    }
    // Comes last because it reads the geometry LayOut has just set.
    ConfineCursor();
}

void CSignOff::LayOut()
{
    const ScreenMetrics& screen = ScreenMetrics::Get();
    QWidget* frame = Frame();
    // With no frame or a minimized one, the bar spans the whole screen width.
    m_bFrameIconic = frame && frame->isMinimized() ? 1 : 0;
    QRect outer(0, 0, screen.cxScreen, screen.cyScreen);
    int clientWidth = screen.cxScreen;
    if (frame && !m_bFrameIconic) {
        outer = frame->frameGeometry();
        clientWidth = frame->width();
    }
    const int right = outer.x() + outer.width();
    const int bottom = outer.y() + outer.height();
    // The bar starts at x 0 and reaches the frame's right edge, and it is at least 1 pixel wide.
    setGeometry(0, bottom - kBarTopAboveFrameBottom, std::max(right, 1), kBarHeight);

    const int w = clientWidth;
    // u spaces the two confirmation buttons evenly and v the three choice buttons. With a width of
    // 1000, u is 283 and v is 193, putting Enter at 283 and its Exit at 641, and Permanent,
    // Temporary and Exit at 193, 461 and 729.
    const int u = (w - 2 * kButtonWidth) / 3;
    const int v = (w - 3 * kButtonWidth) / 4;
    m_pPassword->setGeometry(w / 2 - 37, kControlTop, kEditWidth, kControlHeight);
    m_pEnter->setGeometry(u, kControlTop, kButtonWidth, kControlHeight);
    m_pExitConfirm->setGeometry(2 * u + kButtonWidth, kControlTop, kButtonWidth, kControlHeight);
    m_pPermanent->setGeometry(v, kControlTop, kButtonWidth, kControlHeight);
    m_pTemporary->setGeometry(2 * v + kButtonWidth, kControlTop, kButtonWidth, kControlHeight);
    m_pExitChoice->setGeometry(3 * v + 2 * kButtonWidth, kControlTop, kButtonWidth, kControlHeight);
    m_pPrompt->setGeometry(u + 55, kPromptTop, kPromptWidth, kPromptHeight);
    // Laying out leaves every control hidden, and the caller shows a state afterwards.
    HideAllControls();
}

// ---- the three states ----

void CSignOff::HideAllControls()
{
    for (QWidget* control : {static_cast<QWidget*>(m_pPermanent), static_cast<QWidget*>(m_pTemporary),
                             static_cast<QWidget*>(m_pExitChoice), static_cast<QWidget*>(m_pPrompt),
                             static_cast<QWidget*>(m_pEnter), static_cast<QWidget*>(m_pExitConfirm),
                             static_cast<QWidget*>(m_pPassword)})
        control->hide();
}

void CSignOff::SetPrompt(const QString& text)
{
    m_pPrompt->setText(text);
    // An empty text hides the label, which PromptText then reports as empty.
    m_pPrompt->setVisible(!text.isEmpty());
}

void CSignOff::ShowChoice()
{
    HideAllControls();
    SetPrompt(QString::fromLatin1(kChoicePrompt));
    for (QPushButton* button : {m_pPermanent, m_pTemporary, m_pExitChoice}) {
        button->setEnabled(true);
        button->show();
    }
    m_pPermanent->setFocus(Qt::OtherFocusReason);
    m_bChoiceShown = 1;
}

void CSignOff::LeaveChoice()
{
    SetPrompt(QString());
    for (QPushButton* button : {m_pPermanent, m_pTemporary, m_pExitChoice}) {
        button->hide();
        button->setEnabled(false);
    }
    m_bChoiceShown = 0;
}

void CSignOff::ShowConfirmation()
{
    // Hides the other controls but keeps their state flags, so a confirmation opened from the lock
    // can return to it.
    HideAllControls();
    SetPrompt(QString::fromLatin1(kConfirmPrompt));
    m_pEnter->setEnabled(true);
    m_pEnter->setDefault(true);
    m_pEnter->show();
    m_pExitConfirm->setEnabled(true);
    m_pExitConfirm->show();
    m_pEnter->setFocus(Qt::OtherFocusReason);
    m_bConfirmShown = 1;
}

void CSignOff::LeaveConfirmation()
{
    SetPrompt(QString());
    m_pEnter->setDefault(false);
    m_pEnter->hide();
    m_pExitConfirm->hide();
    m_pExitConfirm->setEnabled(false);
    m_bConfirmShown = 0;
}

void CSignOff::ShowLocked()
{
    HideAllControls();
    SetPrompt(QString::fromLatin1(kLockedPrompt));
    m_pPassword->clear();
    m_pPassword->setEnabled(true);
    m_pPassword->show();
    m_pPassword->setFocus(Qt::OtherFocusReason);
    m_bPasswordShown = 1;
}

void CSignOff::LeaveLocked()
{
    SetPrompt(QString());
    m_pPassword->clear();
    m_pPassword->hide();
    m_bPasswordShown = 0;
}

void CSignOff::SetLocked(bool locked)
{
    // The frame does not start another idle lock while either flag is set.
    gApp.m_bTerminalLocked = locked ? 1 : 0;
    gApp.m_bSignOffInProgress = locked ? 1 : 0;
}

// ---- buttons ----

void CSignOff::OnPermanent()
{
    LeaveChoice();
    LeaveLocked();
    // LeaveLocked clears the lock flag, so Exit or Esc on this confirmation ends the bar instead
    // of returning to a lock.
    ShowConfirmation();
}

void CSignOff::OnTemporary()
{
    // The gApp flags are set before the controls change, and they stay set until an unlock or a
    // log-off clears them.
    SetLocked(true);
    LeaveChoice();
    LeaveConfirmation();
    ShowLocked();
}

void CSignOff::OnExitConfirm()
{
    // m_bPasswordShown is still set when OnClose opened the confirmation from the lock.
    if (m_bPasswordShown) {
        // The confirmation was asked from the lock: back to the password.
        LeaveChoice();
        LeaveConfirmation();
        ShowLocked();
        return;
    }
    EndBar(IDCANCEL);
}

int CSignOff::SignOffMarket() const
{
    // Prefers the current market when it is 0 or 1 and logged on, else the first logged-on one,
    // else -1. Example: current market 1 not logged on and market 0 logged on gives 0.
    const int current = gApp.m_nCurrentMarket;
    if ((current == 0 || current == 1) && gApp.m_MarketSession[current].m_bLoggedOn)
        return current;
    for (int market = 0; market < 2; ++market)
        if (gApp.m_MarketSession[market].m_bLoggedOn)
            return market;
    return -1;
}

void CSignOff::OnConfirmSignOff()
{
    // With at most one market logged on, the bar logs it off itself. With two, it hands over to
    // CLogOffDlg.
    if (CLogOffDlg::LoggedOnCount() < 2) {
        const int market = SignOffMarket();
        // With no market logged on there is nothing to log off, so the lock is cleared and the bar
        // ends with IDOK.
        if (market < 0) {
            SetLocked(false);
            EndBar(IDOK);
            return;
        }
        if (CLogOffDlg::IsOfflineEntryActive()) {
            kz::MessageBox(QString::fromLatin1(kOfflineRefusal), QString::fromLatin1(kCaption),
                           MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        CUtilSession util;
        // ConfirmSaveSettings gives the save mode that SaveTradeSettings then uses for this
        // market.
        const int mode = util.ConfirmSaveSettings(u32(market));
        if (!util.SaveTradeSettings(i16(market), mode))
            return;   // a window refused its settings: the bar stays
        // The market is taken off and the logon window brought back before the lock flags are
        // cleared and the bar ends with kEndedByLogOff.
        CLogOffDlg::PostLoggedOffText(market);
        CLogOffDlg::TakeMarketOff(market);
        CLogOffDlg::BringBackLogonWindow();
        SetLocked(false);
        EndBar(kEndedByLogOff);
        return;
    }

    // The bar goes transparent rather than hidden, since hiding would end it, and the cursor is
    // freed for the log-off dialog.
    SetBarHidden(true);
    FreeCursor();
    CLogOffDlg dialog(this);
    if (kz::ExecDialog(&dialog, QStringLiteral("LOGOFF")) == IDOK) {
        SetLocked(false);
        EndBar(IDOK);
        return;
    }
    // The log-off dialog ended without IDOK, so the bar comes back and holds the cursor again.
    SetBarHidden(false);
    ConfineCursor();
}

// ---- the password ----

bool CSignOff::PasswordMatches(const QString& typed)
{
    if (typed.isEmpty())
        return false;
    // The typed text is cut to 8 characters and turned into Latin-1 bytes for the comparison.
    QByteArray bytes = typed.left(kPasswordLength).toLatin1();
    // The typed text is not left behind in this copy.
    struct Wipe {
        QByteArray& b;
        // The destructor zeroes the copy on every return path, whether or not the password
        // matched.
        ~Wipe() { b.fill('\0'); }
    } wipe{bytes};
    static const u8 kNoDigest[16] = {};
    for (int market = 0; market < 2; ++market) {
        const CMarketSession& session = gApp.m_MarketSession[market];
        // Only a session that is still open may unlock the terminal.
        if (!session.m_bLoggedOn)
            continue;
        // m_bPwdDigestValid chooses how m_byPwdDigest is read: as a 16-byte digest checked through
        // CMD5, or as the password text itself.
        if (gApp.m_bPwdDigestValid == 1) {
            // A session whose stored digest equals kNoDigest is skipped rather than compared.
            if (std::memcmp(session.m_byPwdDigest, kNoDigest, sizeof kNoDigest) == 0)
                continue;
            unsigned char digest[16];
            // The stored digest is copied into a local buffer, which is what Compute receives.
            std::memcpy(digest, session.m_byPwdDigest, sizeof digest);
            if (CMD5().Compute(bytes.constData(), i32(bytes.size()), digest, CMD5::kModeVerify) == CMD5::kMatch)
                return true;
        } else {
            const char* stored = reinterpret_cast<const char*>(session.m_byPwdDigest);
            // The stored text ends at its first zero byte or at the end of the field, and it is
            // compared without regard to case. An empty stored text never matches.
            const QString text = QString::fromLatin1(stored, qsizetype(strnlen(stored, sizeof session.m_byPwdDigest)));
            if (!text.isEmpty() && text.compare(typed, Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    return false;
}

CSignOff::Check CSignOff::CheckPassword()
{
    const QString typed = m_pPassword->text().left(kPasswordLength);
    if (typed.isEmpty())
        return Check::Nothing;
    if (PasswordMatches(typed)) {
        // A correct password after two wrong ones lowers the count to 1, so OnOK unlocks instead
        // of logging off. One more wrong password brings the count back to 2.
        if (m_nFailed == 2)
            m_nFailed = 1;
        m_pPassword->clear();
        return Check::Succeeded;
    }
    // Trace: the first wrong password takes the count from 0 to 1 and the second to 2, each
    // showing kWrongPassword.
    if (m_nFailed < 2) {
        SetPrompt(QString::fromLatin1(kWrongPassword));
        m_pPassword->clear();
        m_pPassword->setFocus(Qt::OtherFocusReason);
        ++m_nFailed;
        return Check::Failed;
    }
    // The third wrong password: the check "succeeds" with the counter left at 2, which logs
    // every market off.
    m_pPassword->clear();
    return Check::Succeeded;
}

void CSignOff::OnOK()
{
    // Acts only in the lock state with no confirmation on top of it.
    if (!m_bPasswordShown || m_bConfirmShown)
        return;
    if (CheckPassword() != Check::Succeeded)
        return;
    // A count below 2 after a successful check means the password matched, so the lock ends.
    if (m_nFailed != 2) {
        SetLocked(false);
        EndBar(IDOK);
        return;
    }
    // LogOffAllMarkets always returns 1. Afterwards the Market Watch gets the focus when both it
    // and the Index window are open.
    if (LogOffAllMarkets()) {
        auto* watch = dynamic_cast<QWidget*>(gApp.GetTaskInfo(WindowType::MarketWatch, 0).pWnd);
        if (watch && gApp.GetTaskInfo(WindowType::IndexWindow, 0).pWnd)
            watch->setFocus(Qt::OtherFocusReason);
    }
    SetLocked(false);
    EndBar(IDOK);
}

int CSignOff::LogOffAllMarkets()
{
    CUtilSession util;
    for (int market = 0; market < 2; ++market) {
        if (!gApp.m_MarketSession[market].m_bLoggedOn)
            continue;
        // This log-off saves nothing; a window that will not take part must not keep a
        // market logged on behind a lock that three wrong passwords have opened.
        if (!util.SaveTradeSettings(i16(market), kSaveNothing))
            UtilLog::WriteAppLog(QStringLiteral("Sign-off after wrong passwords: a window of market %1 "
                                                 "refused the log-off; the market was logged off")
                                      .arg(CAppRegistry::MarketName(market)));
        CLogOffDlg::PostLoggedOffText(market);
        CLogOffDlg::TakeMarketOff(market);
    }
    // Short descriptions are reloaded only when some market is still logged on after the loop.
    if (CLogOffDlg::LoggedOnCount() > 0)
        CLogOffDlg::ReloadShortDescriptions();
    CLogOffDlg::BringBackLogonWindow();
    return 1;
}

// ---- keys and closing ----

void CSignOff::accept()
{
    // QDialog's own routes to accept and reject are sent to the state logic, so the bar ends only
    // through EndBar.
    OnOK();
}

void CSignOff::reject()
{
    OnCancel();
}

void CSignOff::OnCancel()
{
    // Esc on a confirmation opened from the lock goes back to the password. In the plain lock, Esc
    // does nothing.
    if (m_bPasswordShown && m_bConfirmShown) {
        LeaveConfirmation();
        ShowLocked();
        return;
    }
    if (m_bPasswordShown)
        return;   // Esc never unlocks
    if (m_bChoiceShown || m_bConfirmShown)
        EndBar(IDCANCEL);
}

void CSignOff::OnClose()
{
    QWidget* frame = Frame();
    // A minimized frame is brought back maximized before the close is weighed.
    if (frame && frame->isMinimized())
        frame->showMaximized();
    // A close is ignored while a message download runs or while a confirmation is already up.
    if (gApp.m_bMsgDownloadInProgress)
        return;
    if (m_bConfirmShown)
        return;
    // Exactly one of the choice and lock flags is set in those states, and only then does a close
    // ask for confirmation.
    if (m_bChoiceShown != m_bPasswordShown)
        ShowConfirmation();   // the state's flag stays set, so Exit returns to it
}

void CSignOff::closeEvent(QCloseEvent* event)
{
    // The window is never closed this way, and OnClose decides what to show instead.
    event->ignore();
    OnClose();
}

void CSignOff::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        event->accept();
        // Enter presses the focused button when it is a visible, enabled push button. Otherwise it
        // confirms the sign-off or checks the password, depending on the state, and in the choice
        // state it does nothing more.
        auto* button = qobject_cast<QPushButton*>(focusWidget());
        if (button && button->isVisible() && button->isEnabled()) {
            button->click();
            return;
        }
        if (m_bConfirmShown) {
            OnConfirmSignOff();
            return;
        }
        if (m_bPasswordShown)
            OnOK();
        return;
    }
    case Qt::Key_Escape:
        event->accept();
        OnCancel();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

// ---- ending, cursor ----

void CSignOff::EndBar(int result)
{
    FreeCursor();
    // Opacity is restored so that a later show of the same bar is visible.
    SetBarHidden(false);
    if (g_pOpenBar == this)
        g_pOpenBar = nullptr;
    // done hides the dialog, and hideEvent then frees the cursor as well.
    done(result);
}

void CSignOff::EndWithLogOff()
{
    // Has an effect only while the bar is shown.
    if (!isVisible())
        return;
    SetLocked(false);
    EndBar(kEndedByLogOff);
}

void CSignOff::ConfineCursor()
{
    // The flag is set even when the geometry is still empty and the cursor is left alone.
    m_bCursorConfined = true;
    // Qt offers no cursor clipping; the bar is modal to the whole program and brings the
    // cursor back onto itself where the platform lets a program move it.
    const QRect area = geometry();
    if (area.isEmpty())
        return;
    const QPoint at = QCursor::pos();
    // Example: with the bar at x 0 to 999 and y 700 to 749, a cursor at (500, 300) is moved to
    // (500, 700), while one already inside stays put.
    const QPoint inside(std::clamp(at.x(), area.left(), area.right()), std::clamp(at.y(), area.top(), area.bottom()));
    if (inside != at)
        QCursor::setPos(inside);
}

void CSignOff::FreeCursor()
{
    // Only clears the flag, and the cursor is not moved.
    m_bCursorConfined = false;
}

void CSignOff::SetBarHidden(bool hidden)
{
    // Hiding a modal dialog ends it; the bar is made invisible instead while the log-off
    // dialog is in front.
    if (m_bBarHidden == hidden)
        return;
    m_bBarHidden = hidden;
    setWindowOpacity(hidden ? 0.0 : 1.0);
}

