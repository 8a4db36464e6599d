/*
 * Handles the order limits page of one market: a user box, value and quantity limits or Unlimited,
 * a market price protection percentage, Set, and an upload row. OnMarketSelected resets the page
 * and, depending on the session's user type, either asks the host for the user list and then the
 * user's own limits, or asks for the own limits straight away. ProcessReply turns the host's
 * replies into the user list, the shown limits, and after a Set the session's own limits. Over TCP
 * a limits query may be held in m_queue and sent on an invitation, on any reply of this market, or
 * by a 500 ms timer. Values are shown in lakhs and multiplied by LimitsWire::kPerLakh when read
 * back.
 */
#include "limits/COrdLim.h"

#include "core/WindowTypes.h"
#include "limits/LimitsWire.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "shell/WindowServices.h"
#include "session/CUtility.h"
#include "settings/UtilFolders.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <QSaveFile>
#include <QTimer>

#include <cstdlib>

namespace {

const int kOrdLimLocked[] = {1096, 1097, 1027, 1178, 1090, 1091, 1092, 1098};

// Tells the base page which reply codes belong to this page and which controls form the query and
// upload rows.
const LimitsPageKind kOrdLimPage{
    .listReply = TC_USER_LIST_RESPONSE, .queryReply = TC_LIMITS_INFO_RESPONSE,
    .setReply = TC_ORDER_LIMITS_RESPONSE,
    .queryId = COrdLim::IDC_CHECK_LIMITS,
    .uploadFileId = COrdLim::IDC_UPLOAD_FILE, .browseId = COrdLim::IDC_BROWSE, .uploadId = COrdLim::IDC_UPLOAD,
    .lockedIds = kOrdLimLocked,
    .resultField = 5,
};

bool IsTcpChannel(int market)
{
    // Market 0 picks the CM interactive network window and any other market the ZORA one; no
    // window, or one that is not credited, counts as not TCP.
    const TASK_INFO net =
        gApp.GetNetworkWindow(market == 0 ? NetworkWindowSlot::InteractiveCM : NetworkWindowSlot::InteractiveZORA);
    auto* credited = dynamic_cast<ICreditedWindow*>(kz::FromHandle(net.hWnd));
    return credited && credited->UsesTcpTransport();
}

} // namespace

COrdLim::COrdLim(QWidget* parent)
    : CLimitsPage(WindowType::OrdLim, QStringLiteral("Order Limits"), parent, kOrdLimPage)
{
    m_nMarket = kMarket;
    AddRadio(IDC_MARKET, QStringLiteral("ZORA"), 0, 0);
    // A second radio is made but hidden, so only one market can be chosen.
    AddRadio(IDC_MARKET2, QStringLiteral("ZORA"), 0, 1)->hide();
    AddLabel(1176, QStringLiteral("User ID"), 1, 0);
    AddCombo(IDC_USER, 1, 1);
    AddButton(IDC_CHECK_LIMITS, QStringLiteral("&Check Limits"), 1, 2);
    AddLabel(0, QStringLiteral("Order &Value (in lacs)"), 2, 0);
    AddEdit(IDC_VALUE, 2, 1);
    AddLabel(0, QStringLiteral("Order &Quantity"), 3, 0);
    AddEdit(IDC_QUANTITY, 3, 1)->setMaxLength(10);
    AddCheck(IDC_UNLIMITED, QStringLiteral("&Unlimited"), 4, 1);
    AddLabel(0, QStringLiteral("Market &Price Protection"), 5, 0);
    AddEdit(IDC_MPP, 5, 1)->setMaxLength(5);
    AddLabel(0, QStringLiteral("%"), 5, 2);
    AddButton(IDC_SET, QStringLiteral("&Set"), 6, 1);
    AddUploadRow(7);
    FilterDecimal(IDC_VALUE, 8, 2);
    FilterDecimal(IDC_MPP, 2, 2);
    if (auto* quantity = qobject_cast<QLineEdit*>(Item(IDC_QUANTITY)))
        quantity->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), quantity));
    // Editing a limit makes Set the target of Enter.
    connect(qobject_cast<QLineEdit*>(Item(IDC_VALUE)), &QLineEdit::textEdited, this, [this] { m_nDefaultButton = IDC_SET; });
    connect(qobject_cast<QLineEdit*>(Item(IDC_QUANTITY)), &QLineEdit::textEdited, this, [this] {
        SetStatus(QString());
        m_nDefaultButton = IDC_SET;
    });

    m_dShownValue = 0.0;
    Check(IDC_MARKET, true);
    // Runs the market reset once at construction, before Register, which sends the first user list
    // or limits request.
    OnMarketSelected();
    Register();
    // Enter starts out on Check Limits.
    m_nDefaultButton = IDC_CHECK_LIMITS;
}

COrdLim::~COrdLim()
{
    // Whatever is still held is dropped (the page writes the upload's results), also when
    // requests wait for credit.
    m_queue.DeleteList();
}

QString COrdLim::MPPFilePath()
{
    // The same folder the main frame reads the percentage back from when a logon completes.
    UtilFolders folders;
    folders.SetSettingsFields(&gApp);
    QString folder;
    folders.GetPath(folder, kMarket, 3);
    if (folder.isEmpty())
        return {};
    // For user 1234 the file is MPP1234.dat in that folder; an empty folder gives an empty path,
    // and SaveMPPPercent then fails.
    return QDir(folder).filePath(QStringLiteral("MPP%1.dat").arg(gApp.m_MarketSession[kMarket].m_lUserId));
}

void COrdLim::EnableLimitControls(bool enable)
{
    for (int id : {IDC_VALUE, IDC_QUANTITY, IDC_UNLIMITED, IDC_SET})
        Enable(id, enable);
}

void COrdLim::ShowLimits(double quantity, double value)
{
    // For example, a value of 2.5 × kPerLakh shows as "2.50"; an unlimited field shows blank.
    SetText(IDC_VALUE, value != LimitsWire::kUnlimited ? QString::asprintf("%.2f", value / LimitsWire::kPerLakh) : QString());
    SetText(IDC_QUANTITY, quantity != LimitsWire::kUnlimited ? QString::asprintf("%.0f", quantity) : QString());
    Enable(IDC_UNLIMITED, true);
    // Unlimited is ticked only when both fields are unlimited; if only one is, that field is blank
    // but stays editable.
    const bool unlimited = value == LimitsWire::kUnlimited && quantity == LimitsWire::kUnlimited;
    Check(IDC_UNLIMITED, unlimited);
    if (unlimited) {
        SetText(IDC_VALUE, QString());
        SetText(IDC_QUANTITY, QString());
    }
    Enable(IDC_VALUE, !unlimited);
    Enable(IDC_QUANTITY, !unlimited);
}

void COrdLim::ShowSessionLimits()
{
    const CMarketSession& s = gApp.m_MarketSession[kMarket];
    ShowLimits(s.m_dReply5134.dMaxQuantity, s.m_dReply5134.dMaxValue);
}

void COrdLim::ShowLimitsReply(const COrdLimMessages::Limits& l)
{
    ShowLimits(l.quantity, l.value);
    // m_dShownValue keeps the last finite value shown, in wire units, so CheckOrderLimits can skip
    // the digit check on a value the host sent.
    if (l.value != LimitsWire::kUnlimited)
        m_dShownValue = l.value;
    if (auto* box = qobject_cast<QComboBox*>(Item(IDC_USER))) {
        const int at = box->findText(QString::number(l.userId), Qt::MatchExactly);
        // An id not in the list is written into the edit text.
        if (at >= 0)
            box->setCurrentIndex(at);
        else
            box->setEditText(QString::number(l.userId));
    }
}

ORDER_LIMITS_INFO COrdLim::GetLimitsFromDialog() const
{
    ORDER_LIMITS_INFO l;
    // strtoul reads a non-numeric user text as 0.
    l.userId = static_cast<uint32_t>(std::strtoul(Text(IDC_USER).toLatin1().constData(), nullptr, 10));
    if (IsChecked(IDC_UNLIMITED)) {
        // kind 1 means unlimited with both fields set to kUnlimited; kind 2 means explicit
        // figures, where an empty field sets its Missing flag and leaves the value unset.
        l.kind = 1;
        l.value = l.quantity = LimitsWire::kUnlimited;
        return l;
    }
    l.kind = 2;
    if (Text(IDC_VALUE).isEmpty())
        l.valueMissing = 1;
    else
        l.value = std::atof(Text(IDC_VALUE).toLatin1().constData()) * LimitsWire::kPerLakh;
    if (Text(IDC_QUANTITY).isEmpty())
        l.quantityMissing = 1;
    else
        l.quantity = std::atof(Text(IDC_QUANTITY).toLatin1().constData());
    return l;
}

bool COrdLim::SendUserListRequest()
{
    const bool posted = LimitsWire::Post(kMarket, COrdLimMessages::BuildUserList());
    // The flag is set only for a posted request, so the user list reply then asks for the user's
    // own limits once.
    if (posted)
        m_bQueryOwnLimits = true;
    return posted;
}

void COrdLim::SendLimitsInfoRequest(uint32_t userId)
{
    const std::vector<uint8_t> request = COrdLimMessages::BuildInfo(userId);
    // Over TCP the query waits for send credit behind any query already waiting.
    if (IsTcpChannel(kMarket)
        && !gApp.m_Utility.QueueOrAllowRequest(request.data(), &m_queue, static_cast<i32>(request.size()), kMarket, 1)) {
        if (!m_queue.IsEmpty()) {
            // The timer is made once and reused; it drains every 500 ms and stops when the queue
            // is empty.
            if (!m_pDrainTimer) {
                m_pDrainTimer = new QTimer(this);
                m_pDrainTimer->setInterval(500);
                connect(m_pDrainTimer, &QTimer::timeout, this, [this] {
                    gApp.m_Utility.DrainPendingRequests(&m_queue, kMarket);
                    if (m_queue.IsEmpty())
                        m_pDrainTimer->stop();
                });
            }
            m_pDrainTimer->start();
        }
        return;
    }
    LimitsWire::Post(kMarket, request);
}

void COrdLim::OnInvitation()
{
    // An invitation gives held queries a chance to go.
    gApp.m_Utility.DrainPendingRequests(&m_queue, kMarket);
}

void COrdLim::OnMarketSelected()
{
    // While queries wait for credit the page is not reset, so their replies still match what is
    // shown.
    if (!m_queue.IsEmpty())
        return;
    m_current = ORDER_LIMITS_INFO{};
    ShowSessionLimits();
    for (int id : {IDC_CHECK_LIMITS, IDC_VALUE, IDC_QUANTITY, IDC_UNLIMITED, IDC_SET, IDC_UPLOAD_FILE, IDC_BROWSE, IDC_UPLOAD})
        Enable(id, false);
    Item(IDC_USER)->setFocus();
    SetStatus(QString());
    auto* box = qobject_cast<QComboBox*>(Item(IDC_USER));
    box->clear();
    // A running upload keeps its file name.
    if (!Upload().Running())
        SetText(IDC_UPLOAD_FILE, QString());
    const CMarketSession& s = gApp.m_MarketSession[kMarket];
    // Types 4 and 5 choose a user from the host's list; type 0 gets only its own id, fixed; for
    // any other type the box stays empty.
    if (s.m_nUserType == 4 || s.m_nUserType == 5) {
        Enable(IDC_USER, true);
        SetStatus(QStringLiteral("Sending message to Host.."));
        if (SendUserListRequest())
            SetStatus(QStringLiteral("Waiting for host to response.."));
    } else if (s.m_nUserType == 0) {
        box->addItem(QString::number(s.m_lUserId));
        box->setCurrentIndex(0);
        Enable(IDC_USER, false);
        SendLimitsInfoRequest(s.m_lUserId);
    }
    SetText(IDC_MPP, QString::asprintf("%.2f", s.m_dMPPPercent));
    Enable(IDC_MPP, true);
}

void COrdLim::OnCheckLimits()
{
    const CMarketSession& s = gApp.m_MarketSession[kMarket];
    const uint32_t user = static_cast<uint32_t>(std::strtoul(Text(IDC_USER).toLatin1().constData(), nullptr, 10));
    m_dShownValue = 0.0;
    for (int id : {IDC_UPLOAD_FILE, IDC_BROWSE, IDC_UPLOAD})
        Enable(id, false);
    SendLimitsInfoRequest(user);
    // The limits stay read-only only when a type 5 user checks their own id.
    EnableLimitControls(!(user == s.m_lUserId && s.m_nUserType == 5));
    SetStatus(QStringLiteral(" "));
}

void COrdLim::OnHostReply(const uint8_t* message, std::size_t length)
{
    // A held query may go as soon as the host has answered something. (Replies of the capital
    // market's window of the same codes are not this page's.)
    if (ReplyMarket() == kMarket && !m_queue.IsEmpty())
        gApp.m_Utility.DrainPendingRequests(&m_queue, kMarket);
    CLimitsPage::OnHostReply(message, length);
}

void COrdLim::OnLimitsReply(int16_t, const uint8_t* message, std::size_t length)
{
    ProcessReply(message, length);
    Enable(IDC_MARKET, true);
    // Every reply refreshes the MPP from the session and enables the market choice and MPP again,
    // which OnSet disabled.
    SetText(IDC_MPP, QString::asprintf("%.2f", gApp.m_MarketSession[kMarket].m_dMPPPercent));
    Enable(IDC_MPP, true);
}

void COrdLim::ProcessReply(const uint8_t* message, std::size_t length)
{
    const CMarketSession& s = gApp.m_MarketSession[kMarket];
    for (int id : {IDC_UPLOAD_FILE, IDC_BROWSE, IDC_UPLOAD})
        Enable(id, s.m_nUserType != 0);
    const int16_t code = LimitsWire::CodeOf(message, length);
    // Any error reply shows its text and hands the limit controls back to the user.
    if (LimitsWire::ErrorOf(message, length) != 0) {
        SetStatus(LimitsWire::ErrorText(message, length, true));
        Check(IDC_UNLIMITED, false);
        EnableLimitControls(true);
        Item(IDC_USER)->setFocus();
        return;
    }
    if (code == TC_USER_LIST_RESPONSE) {
        const auto ids = COrdLimMessages::ParseUserList(message, length);
        if (!ids)
            return;
        auto* box = qobject_cast<QComboBox*>(Item(IDC_USER));
        // Ids are placed in numeric order and duplicates skipped: with 100 and 300 in the box, 200
        // goes to index 1.
        for (uint32_t id : *ids) {
            const QString text = QString::number(id);
            if (box->findText(text, Qt::MatchExactly) >= 0)
                continue;
            int at = box->count();
            for (int i = 0; i < box->count(); ++i)
                if (box->itemText(i).toLongLong() > static_cast<long long>(id)) {
                    at = i;
                    break;
                }
            box->insertItem(at, text);
        }
        box->setFocus();
        // MatchStartsWith picks the first entry that begins with the own id's digits.
        const int own = box->findText(QString::number(s.m_lUserId), Qt::MatchStartsWith);
        if (own >= 0)
            box->setCurrentIndex(own);
        SetStatus(QString());
        Enable(IDC_CHECK_LIMITS, true);
        if (m_bQueryOwnLimits) {
            m_bQueryOwnLimits = false;
            SendLimitsInfoRequest(s.m_lUserId);
        }
        return;
    }
    const auto limits = COrdLimMessages::ParseLimits(message, length);
    if (!limits)
        return;
    if (code == TC_LIMITS_INFO_RESPONSE) {
        ShowLimitsReply(*limits);
        // m_current keeps the figures as shown, so CheckOrderLimits can tell an unchanged Set.
        m_current = GetLimitsFromDialog();
        Enable(IDC_SET, true);
        if ((limits->userId == s.m_lUserId && s.m_nUserType == 5) || s.m_nUserType == 0)
            EnableLimitControls(false);
        Item(IDC_USER)->setFocus();
    } else if (code == TC_ORDER_LIMITS_RESPONSE) {
        // Only a reply for the logged-on user changes the session's limits.
        if (limits->userId == s.m_lUserId) {
            gApp.m_MarketSession[kMarket].m_dReply5134.dMaxQuantity = limits->quantity;
            gApp.m_MarketSession[kMarket].m_dReply5134.dMaxValue = limits->value;
        }
        ShowLimitsReply(*limits);
        // After a successful Set there is no snapshot, so the next Set with the same figures is
        // sent again.
        m_current = ORDER_LIMITS_INFO{};
        EnableLimitControls(false);
        Item(IDC_USER)->setFocus();
        SetStatus(QStringLiteral("Update successful"));
    }
}

bool COrdLim::SaveMPPPercent(double percent)
{
    const QString path = MPPFilePath();
    if (path.isEmpty())
        return false;
    // QSaveFile writes a temporary file and replaces the old one only on commit; the session's
    // percentage changes only after a good commit.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QString::asprintf("%f", percent).toLatin1());
    if (!file.commit())
        return false;
    gApp.m_MarketSession[kMarket].m_dMPPPercent = percent;
    return true;
}

// Returns 5 for too many digits before the point, 1 for no value, 2 for no quantity, 0 for figures
// equal to the last query, and 3 when a request should go. "12345678.5" has 8 digits before the
// point and gives 5; "1234567" passes.
int COrdLim::CheckOrderLimits() const
{
    const ORDER_LIMITS_INFO l = GetLimitsFromDialog();
    if (l.kind == 2 && !l.valueMissing && l.value != m_dShownValue) {
        const QString text = Text(IDC_VALUE);
        const int point = text.indexOf('.');
        if ((point < 0 ? text.size() : point) > 7)
            return 5;
    }
    if (l.kind == 2) {
        if (l.valueMissing)
            return 1;
        if (l.quantityMissing)
            return 2;
        if (l.value == m_current.value && l.quantity == m_current.quantity && m_current.kind == 2)
            return 0;
    } else if (m_current.kind == 1) {
        return 0;
    }
    return 3;
}

int COrdLim::SendOrderLimitsRequest()
{
    const int result = CheckOrderLimits();
    // Only result 3 posts anything; every other result is handed back to OnSet unsent.
    if (result != 3)
        return result;
    const ORDER_LIMITS_INFO l = GetLimitsFromDialog();
    LimitsWire::Post(kMarket, COrdLimMessages::BuildSet(l.userId, l.kind == 1 ? LimitsWire::kUnlimited : l.quantity,
                                                        l.kind == 1 ? LimitsWire::kUnlimited : l.value));
    return 3;
}

void COrdLim::OnSet()
{
    m_nPendingRequest = 1;
    const QString mppText = Text(IDC_MPP);
    if (mppText.isEmpty()) {
        SetStatus(QStringLiteral("Market Price Protection Limit percent not entered"));
        Item(IDC_MPP)->setFocus();
        return;
    }
    const double mpp = std::atof(mppText.toLatin1().constData());
    // The percentage is checked only for being present and at most 99.99 before the limits.
    if (mpp > 99.99) {
        SetStatus(QStringLiteral("MPP Percent greater than 99.99."));
        Item(IDC_MPP)->setFocus();
        return;
    }
    // The limits are checked before anything is kept: a refused Set leaves the percentage as it
    // was, in the file and in the session alike.
    switch (CheckOrderLimits()) {
    case 1:
        SetStatus(QStringLiteral("Value limit not entered"));
        Item(IDC_VALUE)->setFocus();
        return;
    case 2:
        SetStatus(QStringLiteral("Quantity limit not entered"));
        Item(IDC_QUANTITY)->setFocus();
        return;
    case 5:
        SetStatus(QStringLiteral("Invalid Order value"));
        Item(IDC_VALUE)->setFocus();
        return;
    default: break;
    }
    bool mppChanged = false;
    // The file is written only when the percentage differs from the session's.
    if (mpp != gApp.m_MarketSession[kMarket].m_dMPPPercent) {
        if (!SaveMPPPercent(mpp)) {
            SetStatus(QStringLiteral("Market Price Protection percent not saved."));
            Item(IDC_MPP)->setFocus();
            return;
        }
        mppChanged = true;
    }
    switch (SendOrderLimitsRequest()) {
    // An unchanged limit with a new percentage still reports success, because the file was
    // written.
    case 0: SetStatus(mppChanged ? QStringLiteral("Update sucessful") : QStringLiteral("Values not changed")); break;
    case 3:
        SetStatus(QStringLiteral("Sending request.."));
        // The controls stay disabled until a reply comes in; OnLimitsReply and ProcessReply then
        // enable them again.
        for (int id : {IDC_MARKET, IDC_VALUE, IDC_QUANTITY, IDC_UNLIMITED, IDC_MPP, IDC_SET})
            Enable(id, false);
        break;
    default: break;
    }
}

void COrdLim::OnUnlimited()
{
    const bool on = IsChecked(IDC_UNLIMITED);
    // Ticking clears both fields; unticking only enables them again, still empty.
    if (on) {
        SetText(IDC_VALUE, QString());
        SetText(IDC_QUANTITY, QString());
    }
    Enable(IDC_VALUE, !on);
    Enable(IDC_QUANTITY, !on);
    m_nDefaultButton = IDC_SET;
}

void COrdLim::keyPressEvent(QKeyEvent* event)
{
    // Enter presses the focused button, else the page's default button, enabled or not; it
    // never reaches the sheet, whose default button would close it.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        auto* button = qobject_cast<QAbstractButton*>(focusWidget());
        const QString name = button ? button->objectName() : QString();
        // Buttons named item<id> give their id after the 4-character prefix, so "item42" sends
        // command 42.
        if (button && name.startsWith(QLatin1String("item")))
            OnCommand(name.mid(4).toInt());
        else
            OnCommand(m_nDefaultButton);
        event->accept();
        return;
    }
    CLimitsPage::keyPressEvent(event);
}

void COrdLim::OnCommand(int id)
{
    switch (id) {
    case IDC_MARKET: OnMarketSelected(); break;
    case IDC_CHECK_LIMITS: OnCheckLimits(); break;
    case IDC_UNLIMITED: OnUnlimited(); break;
    case IDC_SET: OnSet(); break;
    case IDC_UPLOAD: OnUpload(); break;
    case IDC_BROWSE: OnBrowse(); break;
    // A new user clears the limits and disables them until Check Limits is pressed, which also
    // becomes Enter's target.
    case IDC_USER:
        SetText(IDC_VALUE, QString());
        SetText(IDC_QUANTITY, QString());
        Check(IDC_UNLIMITED, false);
        EnableLimitControls(false);
        m_nDefaultButton = IDC_CHECK_LIMITS;
        break;
    default: break;
    }
}

// --- Upload ----------------------------------------------------------------------------------

int COrdLim::SendUploadLine(const std::vector<std::string>& fields)
{
    // A line that fails the checks returns its nonzero error and posts nothing.
    ORDER_LIMITS_LINE line;
    const int error = LimitsUploadChecks::CheckOrderLine(fields, LimitsWire::OwnMemberId(kMarket), line);
    if (error)
        return error;
    LimitsWire::Post(kMarket, COrdLimMessages::BuildUpload(line));
    // The awaited user is set only after posting, for IsAwaitedUploadReply to match.
    m_lAwaitedUser = line.lUserId;
    return 0;
}

bool COrdLim::IsAwaitedUploadReply(const uint8_t* message, std::size_t length) const
{
    // Only the answer for the awaited line's user moves the upload on: a late limits reply or an
    // error reply to another window's request is not it.
    const auto limits = COrdLimMessages::ParseLimits(message, length);
    // A reply that does not parse as limits is never the awaited one.
    return limits && limits->userId == m_lAwaitedUser;
}
