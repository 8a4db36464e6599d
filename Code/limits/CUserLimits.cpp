#include "limits/CUserLimits.h"
#include "shell/ReportPrinting.h"

#include "core/WindowTypes.h"
#include "limits/CUserLimitsHelperCM.h"
#include "limits/CUserLimitsHelperZORA.h"
#include "limits/LimitsWire.h"
#include "platform/KzWindowMessages.h"
#include "session/CAppSession.h"
#include "shell/WindowServices.h"

#include <QComboBox>

#include <cstdlib>

namespace {

const int kUserHidden[] = {1025, 1122, 1136, 1110, 1111, 1112, 1113, 1040, 1048, 1052, 1114, 1115, 1116, 1117, 1050, 1051};
const int kUserLocked[] = {1096, 1097, 1000, 1010, 1102, 1106, 1103, 1107, 1110, 1114, 1111, 1115, 1011, 1092};

constexpr int16_t kQuantityLimitsSetReply = 5731;

} // namespace

CUserLimits::CUserLimits(QWidget* parent)
    : CLimitsPage(WindowType::UserLimits, QStringLiteral("User Order Value Limit"), parent)
{
    m_nQueryButton = IDC_QUERY;
    AddRadio(IDC_ZORA, QStringLiteral("ZORA"), 0, 0)->hide();
    AddRadio(IDC_CM, QStringLiteral("CM"), 0, 1)->hide();
    AddLabel(1015, QStringLiteral("User Id"), 1, 0);
    AddCombo(IDC_USER_LIST, 1, 1);
    AddButton(IDC_QUERY, QStringLiteral("&OK"), 1, 2);
    AddLabel(1021, QStringLiteral("User Id"), 2, 0);
    AddEdit(IDC_USER_ID, 2, 1, true);
    AddLabel(1022, QStringLiteral("User Name"), 2, 2);
    AddEdit(IDC_USER_NAME, 2, 3, true);
    AddLabel(1018, QStringLiteral("Branch Id"), 2, 4);
    AddEdit(IDC_BRANCH, 2, 5, true);
    AddLabel(1017, QStringLiteral("New Limit Value\n(Rs.in Lakhs)"), 3, 1);
    AddLabel(1016, QStringLiteral("Unlimited"), 3, 2);
    AddLabel(1023, QStringLiteral("Set Limit \n Value\n(Rs.in Lakhs)"), 3, 3);
    AddLabel(1024, QStringLiteral("Used Limit \n Value\n(Rs.in Lakhs)"), 3, 4);
    AddLabel(1019, QStringLiteral("Branch Set Limit           \n(Rs.in Lakhs)"), 3, 5);
    AddLabel(1020, QStringLiteral("Branch Used Limit\n(Rs.in Lakhs)"), 3, 6);
    AddLabel(1025, QStringLiteral("FUTURES"), 4, 0);
    const struct { int label; const char* text; int first; int branchSet; int branchUsed; int row; } rows[] = {
        {1137, "Buy Limit", 1102, 1004, 1005, 5}, {1026, "Sell Limit", 1106, 1027, 1029, 6},
        {1136, "Buy Limit", 1110, 1040, 1048, 8}, {1052, "Sell Limit", 1114, 1050, 1051, 9}};
    for (const auto& r : rows) {
        if (r.row == 8)
            AddLabel(1122, QStringLiteral("OPTIONS"), 7, 0);
        AddLabel(r.label, QString::fromLatin1(r.text), r.row, 0);
        AddEdit(r.first, r.row, 1);
        AddCheck(r.first + 1, QString(), r.row, 2);
        AddEdit(r.first + 2, r.row, 3, true);
        AddEdit(r.first + 3, r.row, 4, true);
        AddEdit(r.branchSet, r.row, 5, true);
        AddEdit(r.branchUsed, r.row, 6, true);
    }
    AddLabel(0, QStringLiteral("File"), 10, 0);
    AddEdit(IDC_UPLOAD_FILE, 10, 1);
    AddButton(IDC_BROWSE, QStringLiteral("..."), 10, 2);
    AddButton(IDC_UPLOAD, QStringLiteral("Up&load"), 10, 3);
    AddButton(IDC_MODIFY, QStringLiteral("&Modify"), 11, 1);
    AddButton(IDC_PRINT, QStringLiteral("&Print"), 11, 2);
    FilterDecimal(IDC_BUY_NEW, 7, 2);
    FilterDecimal(IDC_SELL_NEW, 7, 2);
    for (int id : {IDC_QUERY, IDC_MODIFY, IDC_PRINT})
        Enable(id, false);

    const CMarketSession* s = gApp.m_MarketSession;
    auto qualifies = [](const CMarketSession& m) { return m.m_bLoggedOn && (m.m_nUserType == 4 || m.m_nUserType == 5); };
    const bool zora = qualifies(s[1]);
    const bool cm = qualifies(s[0]);
    int market = 1;
    if (!zora)
        market = 0;
    if (!cm) {
        Enable(IDC_CM, false);
        market = 1;
    }
    if (zora && cm)
        market = gApp.m_nCurrentMarket == 0 ? 0 : 1;
    Register();
    Check(market == 0 ? IDC_CM : IDC_ZORA, true);
    OnMarket(market);
}

CUserLimits::~CUserLimits()
{
    FinishUpload(CLimitsUpload::kStopped);
    KillTimer(kUploadTimer);
}

bool CUserLimits::IsUploadAllowed() const
{
    return (m_nMarket == 0 || m_nMarket == 1) && gApp.m_MarketSession[1].m_bBulkUploadSelected;
}

void CUserLimits::EnableUpload(bool enable)
{
    for (int id : {IDC_UPLOAD_FILE, IDC_BROWSE, IDC_UPLOAD})
        Enable(id, enable);
}

void CUserLimits::EnableUploadIfAllowed()
{
    if (IsUploadAllowed())
        EnableUpload(true);
}

void CUserLimits::OnMarket(int market)
{
    ClearFields(true);
    EnableUploadIfAllowed();
    if (market == 0)
        m_pHelper = std::make_unique<CUserLimitsHelperCM>();
    else
        m_pHelper = std::make_unique<CUserLimitsHelperZORA>();
    m_nMarket = market;
    SelectMarket();
    if (!m_upload.Running())
        SetText(IDC_UPLOAD_FILE, QString());
}

void CUserLimits::SelectMarket()
{
    for (int id : kUserHidden)
        Show(id, false);
    EnableUpload(false);
    m_pHelper->SendUserListRequest();
    SetStatus(LimitsWire::SendingText());
    for (int id : {IDC_MODIFY, IDC_QUERY, IDC_PRINT})
        Enable(id, false);
    for (int id : {1102, 1106, 1110, 1114})
        Enable(id, true);
}

void CUserLimits::ClearFields(bool emptyList)
{
    if (emptyList)
        if (auto* list = qobject_cast<QComboBox*>(Item(IDC_USER_LIST)))
            list->clear();
    for (int id : {1095, 1007, 1003, 1102, 1104, 1105, 1106, 1108, 1109, 1004, 1005, 1027, 1029, 1110, 1112, 1113, 1040,
                   1048, 1114, 1116, 1117, 1050, 1051})
        SetText(id, QString());
    for (int id : {1103, 1107, 1111, 1115})
        Check(id, false);
}

void CUserLimits::OnCommand(int id)
{
    switch (id) {
    case IDC_CM: OnMarket(0); break;
    case IDC_ZORA: OnMarket(1); break;
    case IDC_QUERY: OnQuery(); break;
    case IDC_MODIFY: OnModify(); break;
    case IDC_USER_LIST:
        Enable(IDC_MODIFY, false);
        Enable(IDC_PRINT, false);
        for (int e : {1102, 1106, 1110, 1114})
            Enable(e, true);
        ClearFields(false);
        break;
    case IDC_BUY_UNLIMITED: OnUnlimited(IDC_BUY_UNLIMITED, IDC_BUY_NEW); break;
    case IDC_SELL_UNLIMITED: OnUnlimited(IDC_SELL_UNLIMITED, IDC_SELL_NEW); break;
    case IDC_PRINT:
        m_printed = PrintLines();
        reportprint::Print(m_printed);
        break;
    case IDC_UPLOAD: OnUpload(); break;
    case IDC_BROWSE: {
        const QString path = kz::ChooseOpenFile(
            this, QString(), QString(), QStringLiteral("Comma Separated Values (*.csv);;Plain Text (*.txt)"));
        if (!path.isEmpty())
            SetText(IDC_UPLOAD_FILE, path);
        break;
    }
    default: break;
    }
}

void CUserLimits::OnUnlimited(int box, int edit)
{
    if (IsChecked(box)) {
        SetText(edit, QString());
        Enable(edit, false);
    } else {
        Enable(edit, true);
        if (QWidget* w = Item(edit))
            w->setFocus();
    }
}

void CUserLimits::OnQuery()
{
    EnableUpload(false);
    m_pHelper->SendLimitsQuery(static_cast<uint32_t>(std::atoi(Text(IDC_USER_LIST).toLatin1().constData())));
    SetStatus(LimitsWire::SendingText());
}

void CUserLimits::OnModify()
{
    auto newLimit = [this](int box, int edit, int shown) {
        if (IsChecked(box))
            return LimitsWire::kUnlimited;
        if (!Text(edit).isEmpty())
            return std::atof(Text(edit).toLatin1().constData()) * LimitsWire::kPerLakh;
        return LimitsWire::FromShownSetLimit(Text(shown));
    };
    // A new user limit below what the user has already used, or above the branch's set limit
    // (an unlimited user under a limited branch included), is refused before anything is sent.
    auto refused = [this](double newLimit, double used, double branchSet, const char* belowUsed,
                          const char* aboveBranch, int edit) {
        const QString* text = nullptr;
        QString below = QString::fromLatin1(belowUsed), above = QString::fromLatin1(aboveBranch);
        if (used > newLimit && newLimit != LimitsWire::kUnlimited)
            text = &below;
        else if ((newLimit > branchSet && branchSet != LimitsWire::kUnlimited)
                 || (newLimit == LimitsWire::kUnlimited && branchSet > LimitsWire::kUnlimited))
            text = &above;
        if (!text)
            return false;
        SetStatus(*text);
        if (QWidget* w = Item(edit))
            w->setFocus();
        return true;
    };
    double* l = m_pHelper->m_dLimits;
    const double buy = newLimit(IDC_BUY_UNLIMITED, IDC_BUY_NEW, IDC_BUY_SET);
    if (refused(buy, l[3], l[0], "Buy User Limit should not be less than used Buy limit",
                "Buy User Limit should not exceed Buy branch limit", IDC_BUY_NEW))
        return;
    const double sell = newLimit(IDC_SELL_UNLIMITED, IDC_SELL_NEW, IDC_SELL_SET);
    if (refused(sell, l[7], l[4], "Sell User Limit should not be less than used Sell Limit",
                "Sell User Limit Should not exceed Sell Branch Limit", IDC_SELL_NEW))
        return;
    l[2] = buy;
    l[6] = sell;
    EnableUpload(false);
    m_pHelper->SendLimitsSet();
    m_nPendingRequest = 1;
    SetStatus(LimitsWire::SendingText());
    Enable(IDC_MODIFY, false);
    Enable(IDC_PRINT, true);
}

void CUserLimits::ShowUserLimits()
{
    const CUserLimitsHelper& h = *m_pHelper;
    SetText(IDC_BRANCH, QString::number(h.m_nBranchId));
    SetText(IDC_USER_NAME, QString::fromLatin1(h.m_szUserName).trimmed());
    SetText(IDC_USER_ID, QString::number(h.m_lUserId));
    const int shown[8] = {IDC_BRANCH_BUY_SET, IDC_BRANCH_BUY_USED, IDC_BUY_SET, IDC_BUY_USED,
                          IDC_BRANCH_SELL_SET, IDC_BRANCH_SELL_USED, IDC_SELL_SET, IDC_SELL_USED};
    for (int i = 0; i < 8; ++i)
        SetText(shown[i], i % 2 == 0 ? LimitsWire::FormatSetLimit(h.m_dLimits[i]) : LimitsWire::FormatUsedLimit(h.m_dLimits[i]));
    const struct { int box, edit; double set; } rows[] = {
        {IDC_BUY_UNLIMITED, IDC_BUY_NEW, h.m_dLimits[2]}, {IDC_SELL_UNLIMITED, IDC_SELL_NEW, h.m_dLimits[6]}};
    for (const auto& r : rows) {
        const bool unlimited = r.set == LimitsWire::kUnlimited;
        Check(r.box, unlimited);
        SetText(r.edit, QString());
        Enable(r.edit, !unlimited);
    }
    Enable(IDC_MODIFY, true);
    Enable(IDC_PRINT, true);
}

void CUserLimits::OnHostReply(const uint8_t* message, std::size_t length)
{
    // The routing brings the replies of both markets' interactive windows; only the selected
    // market's are this page's.
    if (ReplyMarket() != m_nMarket)
        return;
    const int16_t code = LimitsWire::CodeOf(message, length);
    // The quantity limit set reply answers the quantity limits window; it says nothing here.
    if (code == kQuantityLimitsSetReply)
        return;
    if (m_upload.Running()) {
        OnUploadReply(message, length);
        return;
    }
    if (code == CUserLimitsHelper::kSetReply && m_nPendingRequest != 1)
        return;
    if (LimitsWire::ErrorOf(message, length) != 0) {
        m_pHelper->LoadErrorText(message, length);
        SetStatus(m_pHelper->m_strErrorText);
        if (code == CUserLimitsHelper::kSetReply) {
            m_nPendingRequest = 0;
            Enable(IDC_MODIFY, true);
        }
    } else if (code == CUserLimitsHelper::kListReply) {
        std::vector<uint32_t> users;
        if (m_pHelper->ParseUserList(message, length, users)) {
            auto* list = qobject_cast<QComboBox*>(Item(IDC_USER_LIST));
            for (uint32_t u : users) {
                const QString text = QString::number(u);
                if (list->findText(text, Qt::MatchExactly) >= 0)
                    continue;
                int at = list->count();
                for (int i = 0; i < list->count(); ++i)
                    if (list->itemText(i).toLongLong() > static_cast<long long>(u)) {
                        at = i;
                        break;
                    }
                list->insertItem(at, text);
            }
            list->setFocus();
            list->setCurrentIndex(list->count() > 0 ? 0 : -1);
            SetStatus(QString());
            Enable(IDC_QUERY, true);
        } else {
            SetStatus(QStringLiteral("User list not read: more than 999 users."));
        }
    } else if (code == CUserLimitsHelper::kQueryReply || code == CUserLimitsHelper::kSetReply) {
        if (m_pHelper->ParseLimitsReply(message, length)) {
            ShowUserLimits();
            if (code == CUserLimitsHelper::kSetReply) {
                m_nPendingRequest = 0;
                SetStatus(LimitsWire::ModifiedText());
            } else {
                SetStatus(QString());
            }
        }
    }
    EnableUploadIfAllowed();
}

// --- Upload ----------------------------------------------------------------------------------

void CUserLimits::OnUpload()
{
    if (!IsUploadAllowed()) {
        SetStatus(CLimitsUpload::StatusText(CLimitsUpload::kNotAllowed));
        EnableUpload(false);
        return;
    }
    if (m_upload.Running()) {
        FinishUpload(CLimitsUpload::kStopped);
        return;
    }
    const QString path = Text(IDC_UPLOAD_FILE);
    if (path.isEmpty()) {
        SetStatus(CLimitsUpload::StatusText(CLimitsUpload::kNoFileName));
        return;
    }
    SetStatus(CLimitsUpload::StatusText(CLimitsUpload::kLoading) + ' ' + CLimitsUpload::StatusText(CLimitsUpload::kPleaseWait));
    int failure = 0;
    if (!m_upload.Load(path, &failure)) {
        SetStatus(CLimitsUpload::StatusText(failure));
        if (failure == CLimitsUpload::kWrongExtension)
            Item(IDC_UPLOAD_FILE)->setFocus();
        return;
    }
    m_savedEnable.clear();
    for (int id : kUserLocked) {
        m_savedEnable.emplace_back(id, IsEnabled(id));
        Enable(id, false);
    }
    Enable(IDC_UPLOAD_FILE, false);
    Enable(IDC_BROWSE, false);
    SetText(IDC_UPLOAD, QStringLiteral("Stop"));
    PostMessage(WM_LIMITS_TIMER);
}

void CUserLimits::OnLimitsTimer()
{
    if (!m_upload.Running())
        return;
    switch (m_upload.Take()) {
    case CLimitsUpload::Step::Finished:
        FinishUpload(CLimitsUpload::kFinished);
        return;
    case CLimitsUpload::Step::Empty:
        AdvanceUpload();
        return;
    case CLimitsUpload::Step::Line:
        break;
    }
    LIMITS_UPLOAD_RECORD record;
    const int error = LimitsUploadChecks::CheckUserLine(m_upload.Fields(), LimitsWire::OwnMemberId(m_nMarket), record);
    if (error) {
        m_upload.CountFailed();
        m_upload.RecordResult(5, error);
        SetStatus(m_upload.RecordedText());
        AdvanceUpload();
        return;
    }
    m_pHelper->SendUploadRecord(record);
    m_nPendingRequest = 2;
    SetStatus(m_upload.SentText());
}

void CUserLimits::OnUploadReply(const uint8_t* message, std::size_t length)
{
    if (m_nPendingRequest != 2 || LimitsWire::CodeOf(message, length) != CUserLimitsHelper::kSetReply)
        return;
    m_nPendingRequest = 0;
    const int error = LimitsWire::ErrorOf(message, length);
    if (error)
        m_upload.CountFailed();
    m_upload.RecordResult(5, error);
    SetStatus(m_upload.RecordedText());
    if (error == LimitsWire::kBulkUpdateNotAllowed) {
        FinishUpload(CLimitsUpload::kStopped);
        return;
    }
    AdvanceUpload();
}

void CUserLimits::AdvanceUpload()
{
    m_upload.Advance();
    // The capital market paces its lines by its own interval; the lending market goes on at once.
    if (m_nMarket == 1) {
        PostMessage(WM_LIMITS_TIMER);
        return;
    }
    if (!SetTimer(kUploadTimer, gApp.m_MarketSession[0].m_wLimitsValue))
        FinishUpload(CLimitsUpload::kTimerFailed);
}

void CUserLimits::OnTimer(UINT_PTR id)
{
    if (id != kUploadTimer)
        return;
    KillTimer(kUploadTimer);
    PostMessage(WM_LIMITS_TIMER);
}

void CUserLimits::FinishUpload(int status)
{
    if (!m_upload.Running())
        return;
    KillTimer(kUploadTimer);
    SetStatus(CLimitsUpload::StatusText(CLimitsUpload::kWriting) + ' ' + CLimitsUpload::StatusText(CLimitsUpload::kPleaseWait));
    const QString text = m_upload.Finish(status);
    m_nPendingRequest = 0;
    for (const auto& [id, enabled] : m_savedEnable)
        Enable(id, enabled);
    m_savedEnable.clear();
    Enable(IDC_UPLOAD_FILE, true);
    Enable(IDC_BROWSE, true);
    SetText(IDC_UPLOAD, QStringLiteral("Upload"));
    SetStatus(text);
}

QStringList CUserLimits::PrintLines() const
{
    const QString dashes(90, '-');
    QStringList lines{QStringLiteral("USER ORDER VALUE LIMIT"), QStringLiteral("End of Report"), QString(), dashes};
    lines << QStringLiteral("User Id") + QString(2, ' ') + QStringLiteral("User Name") + QString(10, ' ')
                 + QStringLiteral("Buy_Set_Lmt  Sell_Set_Lmt  Buy_Used_Lmt  Sell_Used_Lmt  ");
    lines << dashes;
    lines << LimitsWire::PrintColumn(Text(IDC_USER_ID), 9) + LimitsWire::PrintColumn(Text(IDC_USER_NAME), 19) + LimitsWire::PrintColumn(Text(IDC_BUY_SET), 13, true)
                 + LimitsWire::PrintColumn(Text(IDC_SELL_SET), 14, true) + LimitsWire::PrintColumn(Text(IDC_BUY_USED), 14) + LimitsWire::PrintColumn(Text(IDC_SELL_USED), 17);
    lines << dashes << QStringLiteral("UL  -->   Unlimited");
    return lines;
}
