// The logon window's form: its controls and how they are drawn, its layout, and the reset and
// refresh of its fields.
#include "logon/CLogon.h"
#include "logon/CLogonShared.h"

#include "controls/CGButton.h"
#include "controls/CGEdit.h"
#include "controls/CGStatic.h"
#include "localdb/CKovaPlusDB.h"
#include "logon/LogonDefaults.h"
#include "session/CAppSession.h"
#include "settings/CAppRegistry.h"
#include "shell/MdiHost.h"

#include <QPainter>
#include <QResizeEvent>

using namespace kz::logonwindow;

namespace {

// The frame's colours of the form.
constexpr COLORREF kWhite = 0xFFFFFF;
// Besides disabled labels, this grey is the caption of a disabled button and the pen of the rings
// that paintEvent draws around the fields.
constexpr COLORREF kLabelDisabled = 0xC0C0C0;
// Only the Status role uses this green, and ApplyColours skips the status line, so the colour
// block never changes it.
constexpr COLORREF kStatusGreen = 0x00FF00;
constexpr COLORREF kButtonDisabled = 0x7F7F7F;

// kLabels is indexed by slot (kMarket to kDealerId). kButtonCaptions is indexed by slot minus
// kConfirm, so its order must follow kConfirm, kCancel, kExit, kReport, kUpload. The '&' in each
// caption marks the mnemonic and is stripped when the button paints.
const char* const kLabels[6] = {"Market ID", "User ID", "Member ID", "Password", "New Password", "Dealer ID"};
const char* const kButtonCaptions[5] = {"C&onfirm", "Ca&ncel", "E&xit", "&Report", "&Upload"};
constexpr const char* kGreetingText = "Welcome to the KOVAZORA trading terminal";
constexpr const char* kVersionText = "Licensed for use by trading members only - Version 1. 3. 3";

// The statics of the form: labels drawn by the window's own rules, the status line, the
// version line and the banners, all on the view's background.
class LogonStatic : public CGStatic {
public:
    // Label draws m_strDrawn right-aligned and leaves the base text empty. Status draws the base
    // text in fixed green. Centred draws the base text in the static's current text colour.
    enum Role { Label, Status, Centred };
    // fontIndex is accepted but ignored. A Label passes an empty text to the base, so only
    // m_strDrawn is ever painted for it. visible decides whether WS_VISIBLE is given.
    LogonStatic(Role role, const QString& text, const QString& drawn, QWidget* parent, int fontIndex, UINT id,
                 bool visible)
        : CGStatic(role == Label ? QString() : text, visible ? WS_VISIBLE : 0, QRect(), parent,
                   nullptr, kWhite, 0, id)
        , m_Role(role)
        , m_strDrawn(drawn)
    {
        (void)fontIndex;
        // Without a filled background the view's own background shows through behind each static.
        setAttribute(Qt::WA_TranslucentBackground);
        setAutoFillBackground(false);
    }
    const QString& Drawn() const { return m_strDrawn; }
    Role GetRole() const { return m_Role; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setFont(font());
        switch (m_Role) {
        case Label:
            p.setPen(kz::controls::ToQColor(isEnabled() ? GetTextColor() : kLabelDisabled));
            p.drawText(rect(), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, m_strDrawn);
            break;
        case Status:
            p.setPen(kz::controls::ToQColor(kStatusGreen));
            p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
            break;
        case Centred:
            p.setPen(kz::controls::ToQColor(GetTextColor()));
            p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
            break;
        }
    }

private:
    Role m_Role;
    QString m_strDrawn;
};

// The form's buttons: a rounded white face (grey when disabled) with its caption centred.
class LogonButton : public CGButton {
public:
    LogonButton(const QString& caption, UINT style, QWidget* parent, UINT id)
        : CGButton(caption, style, QRect(), parent, id)
    {
    }

protected:
    // The outer rounded rectangle is filled (white or the disabled grey) and the inner one is
    // drawn as an outline only. The caption is drawn with every '&' removed.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool on = isEnabled();
        // The half-pixel inset keeps the one-pixel pen inside the widget and sharp under
        // antialiasing.
        const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(kz::controls::ToQColor(0xC0C0C0));
        p.setBrush(on ? QColor(Qt::white) : kz::controls::ToQColor(kButtonDisabled));
        p.drawRoundedRect(outer, 9.5, 9.5);
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(outer.adjusted(2, 2, -2, -2), 8.5, 8.5);
        // A disabled button keeps a readable caption: light grey, as a disabled label is drawn,
        // on its darker grey face.
        p.setPen(on ? QColor(Qt::black) : kz::controls::ToQColor(kLabelDisabled));
        QString caption = text();
        caption.remove(QLatin1Char('&'));
        p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, caption);
    }
};

} // namespace

void CLogon::CreateControls()
{
    const UINT editStyle = WS_VISIBLE | WS_TABSTOP | WS_BORDER;
    // Every key of a field reaches OnControlKey (it empties the status line).
    constexpr UINT kKeyTag = 1;
    // The Market field is a list that RefreshForm fills and then disables again, so the user never
    // edits it directly.
    CreateEdit(QString(), editStyle | WS_DISABLED, QRect(), this, kMarket, CGEdit::KindList, kKeyTag);
    CreateEdit(QString(), editStyle, QRect(), this, kUserId, CGEdit::KindDigits, kKeyTag);
    CreateEdit(QString(), editStyle | ES_UPPERCASE, QRect(), this, kMemberId, CGEdit::KindAlnum, kKeyTag);
    CreateEdit(QString(), editStyle, QRect(), this, kPassword, CGEdit::KindNone, kKeyTag);
    CreateEdit(QString(), editStyle, QRect(), this, kNewPassword, CGEdit::KindNone, kKeyTag);
    // The Dealer Id field starts hidden and disabled; it stays that way until ShowDealerId shows
    // it.
    CreateEdit(QString(), (editStyle & ~WS_VISIBLE) | WS_DISABLED, QRect(), this, kDealerId, CGEdit::KindDigits,
               kKeyTag);
    // The limits are indexed by slot, so kMarket's 0 is never applied because the loop starts at
    // kUserId. User Id's 5 matches the five characters CheckUserId reads, and the passwords' 8
    // matches PasswordBuffer.
    const int limits[6] = {0, 5, 5, 8, 8, 5};
    for (int i = kUserId; i <= kDealerId; ++i)
        if (CGEdit* e = Edit(i))
            e->setMaxLength(limits[i]);
    Edit(kPassword)->setEchoMode(QLineEdit::Password);
    Edit(kNewPassword)->setEchoMode(QLineEdit::Password);
    // What the sign-on carries, and so what each field takes as it is typed: the host gets
    // exactly what was typed. The passwords go blank-padded, so a blank would be lost at the end;
    // a character the sign-on's single bytes cannot carry is refused, never changed.
    const struct {
        int field;
        UtilText::WireSet set;
        const char* name;
    } kWire[] = {{kUserId, UtilText::WireSet::Digits, "User Id"},
                 {kMemberId, UtilText::WireSet::Alnum, "Member Id"},
                 {kPassword, UtilText::WireSet::Graphic, "Password"},
                 {kNewPassword, UtilText::WireSet::Graphic, "New Password"},
                 {kDealerId, UtilText::WireSet::Digits, "Dealer Id"}};
    // Input a field refuses is reported on the status line in place of whatever was shown there.
    for (const auto& w : kWire)
        if (CGEdit* e = Edit(w.field)) {
            e->SetWireSet(w.set, QString::fromLatin1(w.name));
            connect(e, &CGEdit::InputRefused, this, [this](const QString& text) { SetStatusText(text); });
        }

    // Report is created without WS_VISIBLE and disabled, and RefreshForm hides it again on every
    // refresh. A click on any button goes through OnCommand with its slot number as WPARAM.
    for (int i = kConfirm; i <= kUpload; ++i) {
        UINT style = WS_VISIBLE | WS_TABSTOP;
        if (i == kReport)
            style = WS_DISABLED;
        auto* b = new LogonButton(QString::fromLatin1(kButtonCaptions[i - kConfirm]), style, this, UINT(i));
        b->installEventFilter(this);
        connect(b, &QPushButton::clicked, this, [this, i] { OnCommand(WPARAM(i), 0); });
        // Buttons are stored at their slot index, which is how GetControl(i) and the loops over
        // kConfirm..kUpload find them.
        m_Controls[std::size_t(i)] = b;
    }

    // The six labels take the slot numbers of their fields. Dealer ID's label is created invisible
    // and then disabled, so it paints in the disabled grey.
    for (int i = 0; i < 6; ++i)
        m_Statics[std::size_t(i)] = new LogonStatic(LogonStatic::Label, QString(), QString::fromLatin1(kLabels[i]),
                                                     this, 0, UINT(i), i != kDealerId);
    if (CGStatic* dealerLabel = GetStatic(kDealerId))
        dealerLabel->setEnabled(false);
    // The font indices passed here have no effect, since LogonStatic discards them.
    m_Statics[kGreeting] = new LogonStatic(LogonStatic::Centred, QString::fromLatin1(kGreetingText), QString(), this,
                                            11, kGreeting, true);
    m_Statics[kBannerKova] = new LogonStatic(LogonStatic::Centred, QStringLiteral("KOVA"), QString(), this, 10,
                                              kBannerKova, true);
    m_Statics[kBannerZora] = new LogonStatic(LogonStatic::Centred, QStringLiteral("ZORA"), QString(), this, 12,
                                              kBannerZora, true);
    m_Statics[kBannerEmpty] = new LogonStatic(LogonStatic::Centred, QString(), QString(), this, 11, kBannerEmpty,
                                               true);
    m_Statics[kStatusLine] = new LogonStatic(LogonStatic::Status, QString(), QString(), this, 0, kStatusLine, true);
    m_Statics[kVersionLine] = new LogonStatic(LogonStatic::Centred, QString::fromLatin1(kVersionText), QString(),
                                               this, 0, kVersionLine, true);
    // Gives the controls their places before the first resize event arrives.
    LayoutForm(width());
}

// --- Form ---------------------------------------------------------------------------------------

void CLogon::ResetForm()
{
    // ResetForm clears and re-enables User Id through Dealer Id, but not the Market field. It also
    // returns every stage counter to its first value and wipes the kept new password.
    if (const LogonWindowServices& services = Services(); services.refreshFullMessageWindow)
        services.refreshFullMessageWindow();
    StopTimer();
    for (int i = kUserId; i <= kDealerId; ++i) {
        if (CGEdit* e = Edit(i)) {
            e->setEnabled(true);
            e->clear();
        }
    }
    m_bMustChangePwd = 0;
    m_nNewPwdStage = 1;
    m_nConfirmAttempt = 1;
    m_bTimerRunning = 0;
    m_bVariantSignOn = 0;
    m_bFormLocked = 0;
    m_bSecurityChecked = 0;
    m_NewPwdKept.fill(0);
    m_nNewPwdKeptLength = 0;
    // The test uses m_nMarket while the user type cleared is m_nFormMarket's. Casting 0xFFFF to
    // i16 stores -1, which paintEvent's check for user types 1 and 2 does not match.
    if (!gApp.m_MarketSession[m_nMarket].m_bLoggedOn) {
        gApp.m_MarketSession[m_nMarket].m_bSignOnSent = 0;
        gApp.m_MarketSession[m_nFormMarket].m_nUserType = static_cast<i16>(0xFFFF);
    }
    gApp.m_bLogonRequested = 0;
    m_strUserId.clear();
    m_strMemberId.clear();
    if (isVisible())
        FocusControl(kUserId);
    // The user status is only written when the database object exists and thread 0 has the user
    // database of this market open.
    if (gApp.m_pDB && gApp.m_ThreadUserDBOpen[0][m_nMarket])
        gApp.m_pDB->SetUserStatus(0, static_cast<int16_t>(m_nMarket));
    // Order matters: RefreshForm refills the Market field and form market first, then the dealer
    // field is hidden.
    RefreshForm(false);
    ShowDealerId(false);
}

void CLogon::ClearFirstField()
{
    // ClearFirstField only empties the list. A window that is not visible fills the list again
    // from showEvent.
    ClearEditList(kMarket);
    // A window that is already showing gets no show event to fill the field again; left empty,
    // the next Submit would fall back to the last market and send its user to the other one.
    if (isVisible())
        RefreshForm(false);
}

void CLogon::RefreshForm(bool moveFocus)
{
    if (QWidget* report = GetControl(kReport)) {
        report->setEnabled(false);
        report->hide();
    }
    if (gApp.m_bConfigFromLogon) {
        // The configuration sheet was open over the form; the form stays as it is this once.
        gApp.m_bConfigFromLogon = 0;
        return;
    }
    CGEdit* marketField = Edit(kMarket);
    if (!marketField)
        return;
    ClearEditList(kMarket);
    // With no market logged on, both markets are listed, Upload is enabled, and the field keeps
    // its text unless empty. Otherwise Upload is disabled and only the first market not logged on
    // is listed and chosen. With both logged on, the list stays empty and the text stays as it
    // was.
    const int loggedOn = LoggedOnMarketCount();
    if (loggedOn == 0) {
        if (QWidget* upload = GetControl(kUpload))
            upload->setEnabled(true);
        AddEditListItem(kMarket, CAppRegistry::MarketName(0), 1);
        AddEditListItem(kMarket, CAppRegistry::MarketName(1), 2);
        if (marketField->text().isEmpty())
            marketField->setText(CAppRegistry::MarketName(ProfileMarket()));
    } else {
        if (QWidget* upload = GetControl(kUpload))
            upload->setEnabled(false);
        // A second logon is for the market not yet logged on.
        for (int m = 0; m < 2; ++m) {
            if (!gApp.m_MarketSession[m].m_bLoggedOn) {
                AddEditListItem(kMarket, CAppRegistry::MarketName(m), UINT(m + 1));
                marketField->setText(CAppRegistry::MarketName(m));
                break;
            }
        }
        // When m_bKeepForNewPwd is set, the second FocusControl wins and the focus lands on New
        // Password.
        if (moveFocus) {
            FocusControl(kUserId);
            if (m_bKeepForNewPwd)
                FocusControl(kNewPassword);
        }
    }
    // The form market follows whatever text the field now shows, with the previous form market as
    // the fallback. The default password is recomputed so the policy checks compare against the
    // right market.
    m_nFormMarket = ValidMarket(CAppRegistry::MarketIndex(marketField->text()), m_nFormMarket);
    m_strDefaultPwd = kz::logon::DefaultInitialPassword(m_nFormMarket);
    marketField->setEnabled(false);
    update();
}

// --- Qt events ----------------------------------------------------------------------------------

void CLogon::showEvent(QShowEvent* e)
{
    // Each show refreshes the form with focus moving; ClearFirstField refreshes without moving
    // focus.
    CMDIChildView::showEvent(e);
    RefreshForm(true);
}

// When both fields are enabled, the dealer field is set last and so takes the focus. After Submit
// disables the fields, neither call applies and the window keeps the focus.
void CLogon::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
    SetRestoreFocus(0);
    // The window keeps the focus itself while it waits for the host (the fields are disabled).
    QWidget* user = GetControl(kUserId);
    if (user && user->isEnabled())
        user->setFocus(Qt::OtherFocusReason);
    QWidget* dealer = GetControl(kDealerId);
    if (dealer && dealer->isVisible() && dealer->isEnabled())
        dealer->setFocus(Qt::OtherFocusReason);
}

// SetColours gets the text colour with 0 as its second colour. The status line is skipped, so it
// stays green whatever colour block is applied.
void CLogon::ApplyColours()
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kz::controls::ToQColor(m_Colours.clrBack));
    setPalette(pal);
    setAutoFillBackground(true);
    for (CGStatic* s : m_Statics)
        if (auto* text = dynamic_cast<LogonStatic*>(s); text && text->GetRole() != LogonStatic::Status)
            text->SetColours(m_Colours.clrText, 0);
    update();
}

// Two rings are drawn around each field, 5 and 7 pixels outside it. The Dealer Id row gets rings
// only when the form market's manager type or user type is 1 or 2, the types that are asked for a
// dealer id.
void CLogon::paintEvent(QPaintEvent* e)
{
    CMDIChildView::paintEvent(e);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(kz::controls::ToQColor(kLabelDisabled));
    p.setBrush(Qt::NoBrush);
    const CMarketSession& s = gApp.m_MarketSession[m_nFormMarket];
    const bool manager = s.m_nManagerType == 1 || s.m_nManagerType == 2 || s.m_nUserType == 1 || s.m_nUserType == 2;
    const int last = manager ? kDealerId : kNewPassword;
    for (int i = kMarket; i <= last; ++i) {
        QWidget* w = GetControl(i);
        if (!w)
            continue;
        const QRectF r = QRectF(w->geometry());
        p.drawRoundedRect(r.adjusted(-5, -5, 5, 5), 6.5, 6.5);
        p.drawRoundedRect(r.adjusted(-7, -7, 7, 7), 7.5, 7.5);
    }
}

void CLogon::resizeEvent(QResizeEvent* e)
{
    CMDIChildView::resizeEvent(e);
    LayoutForm(e->size().width());
}

// Horizontal positions are in units of an 800-wide design scaled by the screen width. Vertical
// positions use the application's Y factor. For example, with cyScreen 600 and factor 1, row 0
// starts at 133 and row 5 at 333, so the buttons start at 363. Labels span x 260–359 and fields
// 420–519 at scale 1, each 15 pixels high. The New Password label starts 15 pixels further left.
void CLogon::LayoutForm(int width)
{
    const ScreenMetrics& sm = ScreenMetrics::Get();
    const double sx = sm.cxScreen / 800.0;
    const double sy = gApp.m_fYFactor;
    auto px = [](double v) { return int(v); };
    auto rowTop = [&](int i) { return px((sm.cyScreen / 4.5 + 40.0 * i) * sy); };
    for (int i = kMarket; i <= kDealerId; ++i) {
        const int top = rowTop(i);
        const int labelLeft = px(260 * sx) - (i == kNewPassword ? 15 : 0);
        if (CGStatic* label = GetStatic(i))
            label->setGeometry(QRect(QPoint(labelLeft, top), QPoint(px(360 * sx) - 1, top + 15 - 1)));
        if (QWidget* w = GetControl(i))
            w->setGeometry(QRect(QPoint(px(420 * sx), top), QPoint(px(520 * sx) - 1, top + 15 - 1)));
    }
    const int buttonTop = rowTop(5) + 30;
    // Report's {0, 0} span gives it a rectangle with no width, which matters little because
    // RefreshForm keeps it hidden.
    const int spans[5][2] = {{150, 250}, {285, 385}, {550, 650}, {0, 0}, {420, 520}};
    for (int i = kConfirm; i <= kUpload; ++i) {
        if (QWidget* b = GetControl(i)) {
            const auto& span = spans[i - kConfirm];
            b->setGeometry(QRect(QPoint(px(span[0] * sx), buttonTop), QPoint(px(span[1] * sx) - 1, buttonTop + 25 - 1)));
        }
    }
    // The status and version lines hang 100 and 150 pixels below the button row.
    if (CGStatic* s = GetStatic(kStatusLine))
        s->setGeometry(QRect(QPoint(px(80 * sx), buttonTop + 100), QPoint(px(700 * sx) + 100 - 1, buttonTop + 120 - 1)));
    if (CGStatic* s = GetStatic(kVersionLine))
        s->setGeometry(QRect(QPoint(px(30 * sx), buttonTop + 150), QPoint(px(800 * sx) - 1, buttonTop + 165 - 1)));
    // Unlike the rows above, the greeting and banners are placed from the window's actual width,
    // not the screen scale. KOVA ends and ZORA begins at middle + 20, so the two words meet
    // slightly right of centre. For example, with a width of 800, KOVA spans 325–419 and ZORA
    // 420–514.
    const int middle = width / 2;
    if (CGStatic* s = GetStatic(kGreeting))
        s->setGeometry(QRect(QPoint(20, px(30 * sy)), QPoint(width + 20 - 1, px(50 * sy) - 1)));
    if (CGStatic* s = GetStatic(kBannerKova))
        s->setGeometry(QRect(QPoint(middle - 75, px(70 * sy)), QPoint(middle + 20 - 1, px(120 * sy) - 1)));
    if (CGStatic* s = GetStatic(kBannerZora))
        s->setGeometry(QRect(QPoint(middle + 20, px(70 * sy)), QPoint(middle + 115 - 1, px(120 * sy) - 1)));
    if (CGStatic* s = GetStatic(kBannerEmpty))
        s->setGeometry(QRect(QPoint(0, px(95 * sy)), QPoint(width - 1, px(115 * sy) - 1)));
}
