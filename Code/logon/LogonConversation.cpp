#include "logon/LogonConversation.h"
#include "logon/CLogonHelperCM.h"
#include "logon/IdleLockSettings.h"

#include "logon/CLogonHelperZORA.h"
#include "logon/LogonDefaults.h"
#include "logon/LogonLdbUpdate.h"

#include "core/CSysTime.h"
#include "core/HostTextRefusals.h"
#include "core/UtilTime.h"
#include "hostcomm/HostMessage.h"
#include "platform/KzMessageBox.h"
#include "platform/KzWindow.h"
#include "core/WindowTypes.h"
#include "localdb/CKovaPlusDB.h"
#include "localdb/CRDMDB.h"
#include "localdb/LdbIntegrityWatch.h"
#include "localdb/LdbStoreFaults.h"
#include "localdb/LdbWriteGroup.h"
#include "settings/CAppRegistry.h"
#include "settings/KzSettingNames.h"
#include "session/CAppSession.h"
#include "localdb/CUtilRestore.h"
#include "session/CUtility.h"
#include "session/SessionCoreView.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>
#include <string.h>

namespace kz::logon {

namespace {

std::mutex g_openerMutex;
LogonDatabaseOpener g_opener;

} // namespace

void SetLogonDatabaseOpener(LogonDatabaseOpener opener)
{
    std::lock_guard lock(g_openerMutex);
    g_opener = std::move(opener);
}

} // namespace kz::logon

namespace {

// Transaction codes of the conversation.
constexpr int16_t kSignOn = 2300;
constexpr int16_t kSignOnReply = 2301;
constexpr int16_t kDealerSignOn = 2310;
constexpr int16_t kDealerSignOnReply = 2311;
constexpr int16_t kVariantSignOn = 1870;
constexpr int16_t kSystemInfo = 1600;
constexpr int16_t kSystemInfoReply = 1601;
constexpr int16_t kSystemInfoBroadcast = 7206;
constexpr int16_t kMarketStatusReply = 7321;
constexpr int16_t kFlagsReply = 6585;
constexpr int16_t kListReply7203 = 7203;
constexpr int16_t kLdbUpdateRequest = 7300;
constexpr int16_t kLdbEnvelope = 7304;
constexpr int16_t kLdbParticipant = 7306;
constexpr int16_t kLdbUpdateStart = 7307;
constexpr int16_t kLdbUpdateEnd = 7308;
constexpr int16_t kLdbSuoql = 7324;
constexpr int16_t kLdbUpdateComplete = 7325;
constexpr int16_t kListRequest = 1110;
constexpr int16_t kLogonComplete = 1111;
constexpr int16_t kLimitsRequest = 5133;
constexpr int16_t kLimitsReply = 5134;

// The part of a sign-on reply that is read: through the trader name (184 + 25).
constexpr std::size_t kSignOnReplyReadLength = 209;
// The password echo of a sign-on reply: the password and the new password.
constexpr std::size_t kEchoFrom = 42;
constexpr std::size_t kEchoTo = 58;
// What the logon path has always cleared of the reply it was handed.
constexpr std::size_t kReplyClearFrom = 40;

constexpr std::size_t kSystemInfoReadLength = 86;   // 1601: through offset 84
constexpr std::size_t kSystemInfoBroadcastReadLength = 84;
constexpr std::size_t kMarketStatusReadLength = 46;
constexpr std::size_t kFlagsReadLength = 53;
constexpr std::size_t kLimitsReadLength = 66;

constexpr WPARAM kLogonFinishedValue = 1226;
constexpr unsigned kIconStop = 0x10;

void Wipe(void* p, std::size_t n)
{
    if (p && n)
        explicit_bzero(p, n);
}

void WipeString(std::string& s)
{
    Wipe(s.data(), s.size());
    s.clear();
}

void WipeRange(uint8_t* m, std::size_t length, std::size_t from, std::size_t to)
{
    if (!m || length <= from)
        return;
    Wipe(m + from, std::min(length, to) - from);
}

// A text of at most `width` characters from a buffer that need not end in a zero.
std::string Bounded(const char* text, std::size_t width)
{
    return text ? std::string(text, strnlen(text, width)) : std::string();
}

// `text` blank-padded (or cut) to `width` bytes at `at`.
void PutPadded(uint8_t* at, std::size_t width, const std::string& text)
{
    std::memset(at, ' ', width);
    std::memcpy(at, text.data(), std::min(width, text.size()));
}

// A text field of a sign-on reply into the session record (`width` bytes, the rest zero). A field
// that holds what no host text carries is not kept: the session shows nothing there, and the
// refusal is counted and logged.
void TakeHostText(char* to, std::size_t toSize, const uint8_t* from, std::size_t width, const char* what)
{
    std::memset(to, 0, toSize);
    const std::size_t n = std::min(width, toSize);
    if (hosttext::Admit(reinterpret_cast<const char*>(from), n, what))
        std::memcpy(to, from, n);
}

uint32_t NumberOf(const std::string& text)
{
    return static_cast<uint32_t>(std::strtol(text.c_str(), nullptr, 10));
}

HWND MainFrameHandle()
{
    if (gApp.m_pMainFrame)
        return gApp.m_pMainFrame->GetSafeHwnd();
    const std::vector<HWND> frames = gApp.GetRegisteredHandles(WindowType::KOVAMain);
    return frames.empty() ? nullptr : frames.front();
}

bool AnyMarketLoggedOn()
{
    return gApp.m_MarketSession[0].m_bLoggedOn.load() != 0 || gApp.m_MarketSession[1].m_bLoggedOn.load() != 0;
}

} // namespace

// ---- Construction ----------------------------------------------------------------------------

LogonConversation::LogonConversation(int market, const MarketCodes& codes) : m_nMarket(market), m_codes(codes)
{
    // A new logon window may restore the common database once more.
    CUtilRestore::ClearCommonDBRestored();
}

LogonConversation::~LogonConversation()
{
    WipeString(m_strDealerId);
    EndUpdateGroup();
}

LdbWriteGroup& LogonConversation::UpdateGroup(CKovaPlusDB& db)
{
    if (m_updateGroup && &m_updateGroup->Database() != &db)
        EndUpdateGroup();
    if (!m_updateGroup)
        m_updateGroup = std::make_unique<LdbWriteGroup>(db, std::initializer_list<int16_t>{
                                                                -1, static_cast<int16_t>(m_nMarket)});
    return *m_updateGroup;
}

void LogonConversation::EndUpdateGroup()
{
    m_instrumentNames.Forget();
    if (!m_updateGroup)
        return;
    // The database object may have gone before this conversation (its tasks went with it).
    if (Database() != &m_updateGroup->Database())
        m_updateGroup->Abandon();
    m_updateGroup.reset();
}

void LogonConversation::EndOfDelivery()
{
    EndUpdateGroup();
}

CMarketSession& LogonConversation::Session() const { return gApp.m_MarketSession[m_nMarket]; }

CKovaPlusDB* LogonConversation::Database() const { return gApp.m_pDB ? gApp.m_pDB : GetKovaPlusDB(); }

int LogonConversation::PostRequest(const uint8_t* request, std::size_t length, int slot, uint16_t value) const
{
    const TASK_INFO net = gApp.GetNetworkWindow(slot < 0 ? m_nMarket : slot);
    if (!net.hWnd || !request || length == 0)
        return 0;
    return gApp.m_Utility.PostBlockToWindow(net.hWnd, static_cast<u16>(WM_HOST_REQUEST), value, request,
                                            static_cast<i16>(length))
               ? 1
               : 0;
}

std::string LogonConversation::LocalAddress() const
{
    const CONNECTION_SETTINGS& s = gApp.m_Config[m_nMarket].m_ConnectionSettings;
    return RecordField(s.LocalAddress, sizeof s.LocalAddress).trimmed().toStdString();
}

std::unique_ptr<char[]> LogonConversation::CopyTextBeforeDot(const char* text) { return TextBeforeFirstDot(text); }

uint32_t LogonConversation::ComputeLogonChecksum(const char* text)
{
    BuildCrcTable();
    const std::size_t n = text ? std::strlen(text) : 0;
    return ComputeCrc(n, Session().m_lSignOnTime, reinterpret_cast<const uint8_t*>(text));
}

int LogonConversation::RefuseShortReply()
{
    // A reply too short for its layout cannot be read: the logon cannot go on.
    return FailCommunications();
}

// ---- Sign-on ---------------------------------------------------------------------------------

int LogonConversation::SendSignOn(const char* userId, const char* memberId, const char password[9],
                                   const char newPassword[9])
{
    std::vector<uint8_t> r(kSignOnLength, 0);
    r[hostmsg::kOffAlpha] = ' ';
    r[hostmsg::kOffAlpha + 1] = ' ';
    hostmsg::SetTransactionCode(r.data(), kSignOn);
    hostmsg::SetMessageLength(r.data(), kSignOnLength);
    hostmsg::ByteWriter(r).U32(38, NumberOf(Bounded(userId, 32)));

    std::string typed = Bounded(password, 8);
    std::string changed = Bounded(newPassword, 8);
    // A user changing the host's initial password may leave the old one empty or type it; the
    // host expects the initial password itself. Only the whole default counts as the default.
    const bool sendDefault =
        !changed.empty() &&
        (typed.empty() || kz::logon::IsDefaultInitialPassword(m_nMarket, QString::fromLatin1(typed.c_str())));
    std::string sent = sendDefault ? kz::logon::DefaultInitialPassword(m_nMarket).toLatin1().toStdString() : typed;
    if (!sent.empty())
        PutPadded(&r[42], 8, sent);
    PutPadded(&r[50], 8, changed);
    WipeString(typed);
    WipeString(changed);
    WipeString(sent);

    std::memset(&r[58], ' ', 26);
    const std::string member = Bounded(memberId, 9);
    PutPadded(&r[88], 5, member);
    hostmsg::ByteWriter(r).U32(96, m_codes.signOnVersion);
    std::memset(&r[105], ' ', 50);
    r[155] = ' ';
    PutPadded(&r[166], 14, LocalAddress());
    std::memset(&r[184], ' ', 25);

    CMarketSession& s = Session();
    std::memset(s.m_szMemberId, 0, sizeof s.m_szMemberId);
    std::memcpy(s.m_szMemberId, member.data(), std::min(member.size(), sizeof s.m_szMemberId - 1));

    const int posted = PostSignOn(r);
    Wipe(r.data(), r.size());
    s.m_bSignOnSent = posted ? 1 : 0;
    return posted;
}

int LogonConversation::PostSignOn(std::vector<uint8_t>& request)
{
    const int posted = PostRequest(request.data(), request.size());
    Wipe(request.data(), request.size());
    return posted;
}

bool LogonConversation::PlainSignOnReply(const uint8_t* reply, std::size_t length, std::vector<uint8_t>& plain)
{
    plain.assign(reply, reply + length);
    return true;
}

int LogonConversation::ProcessSignOnReply(uint8_t* reply, std::size_t length)
{
    return HandleSignOnReply(reply, length);
}

int LogonConversation::ProcessUserTypeReply(uint8_t* reply, std::size_t length)
{
    BeginReply();
    return HandleSignOnReply(reply, length);
}

int LogonConversation::HandleSignOnReply(uint8_t* reply, std::size_t length)
{
    std::vector<uint8_t> plain;
    int result;
    if (!reply || !PlainSignOnReply(reply, length, plain)) {
        m_nStatusCode = kStatusCommFailed;
        SetStatusText(kz::logon::kBadSignOnReplyText);
        result = 0;
    } else if (TakeReplyError(plain.data(), plain.size()) == 0) {
        result = 0;
    } else if (plain.size() < kSignOnReplyReadLength) {
        result = RefuseShortReply();
    } else {
        // The echo of the passwords is of no use to anyone: it goes before anything else reads
        // the reply.
        WipeRange(plain.data(), plain.size(), kEchoFrom, kEchoTo);
        StoreSignOnReply(plain.data(), plain.size());
        CMarketSession& s = Session();
        switch (s.m_nUserType) {
        case 0:
        case 3:
        case 4:
        case 5:
            if (!OpenDatabases(false))
                result = EndWithoutDatabases();
            else
                result = SendSystemInfoRequest() ? 1 : FailCommunications();
            break;
        case 1:
        case 2:
            // A manager signs on for a dealer: the logon window asks which one.
            s.m_nManagerType = s.m_nUserType;
            gApp.m_MarketUser[m_nMarket].m_nManagerType = s.m_nUserType;
            if (!OpenDatabases(true)) {
                // Only the calling thread's open ran, and it shows nothing: the box is shown
                // here. No dealer is asked for: the logon ends.
                QString text = QStringLiteral("Error while opening  Individual database");
                if (const LdbOpenFault fault = LdbLastOpenFault(); !fault.text.empty())
                    text += QLatin1Char('\n') + QString::fromStdString(fault.text);
                kz::MessageBox(text, QStringLiteral("KOVAZORA"), MB_OK);
                s.m_nUserType = static_cast<int16_t>(0xFFFF);
                result = EndWithoutDatabases();
                break;
            }
            if (CKovaPlusDB* db = Database())
                db->InitializeIdvDb(static_cast<int16_t>(m_nMarket));
            result = 0;
            break;
        default:
            result = 1;
            break;
        }
    }
    WipeRange(plain.data(), plain.size(), kEchoFrom, kEchoTo);
    WipeRange(reply, length, kReplyClearFrom, kEchoTo);
    return result;
}

void LogonConversation::StoreSignOnReply(const uint8_t* m, std::size_t length)
{
    if (!m || length < kSignOnReplyReadLength)
        return;
    CMarketSession& s = Session();
    hostmsg::ByteReader r(m, length);
    const uint32_t logTime = hostmsg::GetLogTime(m);
    s.m_lSignOnTime = logTime;
    s.m_llHostClockOffset = UtilTime::HostToUnix(logTime) - UtilTime::WorkstationNow();
    if (!AnyMarketLoggedOn())
        HostClock().SetHostTime(logTime);
    s.m_lUserId = r.U32(38);
    s.m_lSignOnUserId = s.m_lUserId;
    TakeHostText(s.m_szUserName, sizeof s.m_szUserName, m + 58, sizeof s.m_szUserName, "sign-on reply user name");
    TakeHostText(s.m_szBrokerId, sizeof s.m_szBrokerId, m + 88, 5, "sign-on reply member id");
    s.m_nBranchId = r.I16(94);
    s.m_lBatch1EndTime = r.U32(100);
    s.m_nUserType = r.I16(156);
    s.m_llMsgAreaStart = r.U64(158);
    s.m_chBrokerStatus = static_cast<char>(m[180]);
    s.m_chIndexInquiryAllowed = static_cast<char>(m[181]);
    const uint8_t types = m[182];
    const uint8_t bits[4] = {0x80, 0x40, 0x20, 0x10};
    for (int k = 0; k < 4; ++k)
        s.m_wMarketTypeAllowed[k] = (types & bits[k]) ? 1 : 0;
    TakeHostText(s.m_szTraderName, sizeof s.m_szTraderName, m + 184, 25, "sign-on reply trader name");
    // The user's settings and individual database are named by the user who signed on.
    gApp.m_MarketUser[m_nMarket].m_lUserId = s.m_lUserId;
}

int LogonConversation::OpenDatabases(bool individualOnly)
{
    LdbClearLastOpenFault();
    kz::logon::LogonDatabaseOpener opener;
    {
        std::lock_guard lock(kz::logon::g_openerMutex);
        opener = kz::logon::g_opener;
    }
    // A dealer's logon opens the databases in every thread: the workers store the host's
    // messages (the message-area download among them) in the user's database. A manager's
    // first sign-on only needs the calling thread's individual database.
    std::function<int(int)> openCommon = opener.openCommon;
    if (!openCommon)
        openCommon = [](int m) { return gApp.OpenCommonDBInAllThreads(m); };
    std::function<int(int)> openIndividual = opener.openIndividual;
    if (!openIndividual)
        openIndividual = [individualOnly](int m) {
            return individualOnly ? gApp.OpenIndividualDB(m) : gApp.OpenIndividualDBInAllThreads(m);
        };
    if (!individualOnly && !openCommon(m_nMarket))
        return 0;
    if (!openIndividual(m_nMarket))
        return 0;
    // The quick check at the first open cannot see an index out of step with its table: the
    // full check follows off this thread, once for the run.
    if (!individualOnly)
        if (auto* db = dynamic_cast<CRDMDB*>(Database()))
            ldb::CheckOpenDatabases(*db, m_nMarket);
    return 1;
}

int LogonConversation::EndWithoutDatabases()
{
    // The box of the failed open has said which file and why. Without a status text the logon
    // would wait for its timer and then blame the connection.
    m_nStatusCode = kStatusCommFailed;
    SetStatusText(LdbLastOpenFault().damaged ? kz::logon::kLdbDamagedText : kz::logon::kLdbUnusableText);
    // The host has accepted the sign-on: the link goes, as after any logon given up half-way,
    // so that the next attempt signs on afresh.
    if (const HWND frame = MainFrameHandle())
        kz::PostMessage(frame, WM_LOGOFF, static_cast<WPARAM>(m_nMarket), 0);
    return 0;
}

// ---- Dealer sign-on of a manager ---------------------------------------------------------------

int LogonConversation::SendSignOnVariant(int variant, const char* dealerId)
{
    m_strDealerId = Bounded(dealerId, 32);
    std::vector<uint8_t> r(kDealerSignOnLength, 0);
    hostmsg::SetTransactionCode(r.data(), variant ? kVariantSignOn : kDealerSignOn);
    hostmsg::SetMessageLength(r.data(), kDealerSignOnLength);
    hostmsg::ByteWriter(r).U32(38, NumberOf(m_strDealerId)).U32(96, m_codes.dealerSignOnVersion);
    std::memset(&r[88], ' ', 5);
    PutPadded(&r[166], 14, LocalAddress());
    if (variant == 0) {
        const int posted = PostRequest(r.data(), r.size());
        Session().m_bSignOnSent = posted ? 1 : 0;
        return posted;
    }
    // The variant goes to the report channel.
    return PostRequest(r.data(), r.size(), kReportChannelSlot, 2);
}

int LogonConversation::HandleDealerSignOnReply(const uint8_t* m, std::size_t length)
{
    if (TakeReplyError(m, length) == 0)
        return 0;
    if (length < kSignOnReplyReadLength)
        return RefuseShortReply();
    CMarketSession& s = Session();
    hostmsg::ByteReader r(m, length);
    s.m_lSignOnTime = hostmsg::GetLogTime(m);
    s.m_lSignOnUserId = r.U32(38);
    TakeHostText(s.m_szUserName, sizeof s.m_szUserName, m + 58, sizeof s.m_szUserName, "dealer sign-on reply user name");
    TakeHostText(s.m_szBrokerId, sizeof s.m_szBrokerId, m + 88, 5, "dealer sign-on reply member id");
    s.m_nBranchId = r.I16(94);
    s.m_nUserType = r.I16(156);
    TakeHostText(s.m_szTraderName, sizeof s.m_szTraderName, m + 184, 25, "dealer sign-on reply trader name");
    s.m_bDealerSignOn = 1;
    s.m_lActingUserId = NumberOf(m_strDealerId);
    gApp.m_MarketUser[m_nMarket].m_lActingUserId = s.m_lActingUserId;
    if (!OpenDatabases(false))
        return EndWithoutDatabases();
    return SendSystemInfoRequest() ? 1 : FailCommunications();
}

// ---- System information ---------------------------------------------------------------------

int LogonConversation::SendSystemInfoRequest()
{
    std::vector<uint8_t> r(kSystemInfoLength, 0);
    std::memset(&r[hostmsg::kHeaderSize], ' ', kSystemInfoLength - hostmsg::kHeaderSize);
    const uint32_t checksum = ComputeLogonChecksum(LocalAddress().c_str());
    hostmsg::SetLogTime(r.data(), checksum);
    r[hostmsg::kOffAlpha] = ' ';
    r[hostmsg::kOffAlpha + 1] = 'P';
    hostmsg::SetTransactionCode(r.data(), kSystemInfo);
    hostmsg::SetMessageLength(r.data(), kSystemInfoLength);
    // The numeric fields of the body go as zeros, not blanks.
    static constexpr std::pair<std::size_t, std::size_t> kZeroFields[] = {{38, 4},  {84, 4},  {94, 2}, {100, 4},
                                                                           {156, 2}, {158, 8}, {182, 2}};
    for (const auto& [at, width] : kZeroFields)
        std::memset(&r[at], 0, width);
    hostmsg::ByteWriter(r).U32(96, m_codes.systemInfoVersion);
    return PostRequest(r.data(), r.size());
}

int LogonConversation::ProcessSystemInfoReply(uint8_t* reply, std::size_t length)
{
    if (TakeReplyError(reply, length) == 0)
        return 0;
    const int16_t code = hostmsg::GetTransactionCode(reply);
    if (code == kMarketStatusReply)
        return CheckMarketStatus(reply, length);
    if (length < (code == kSystemInfoReply ? kSystemInfoReadLength : kSystemInfoBroadcastReadLength))
        return RefuseShortReply();
    StoreSystemInfo(reply, length);
    ApplyAutoLockPeriod();
    if (code != kSystemInfoReply)
        return 1;
    SetProgressText(kIdsUpdatingSecStatus);
    RunSecurityStatusStep();
    return SendLdbUpdateRequest();
}

void LogonConversation::StoreSystemInfo(const uint8_t* m, std::size_t length)
{
    const bool full = hostmsg::GetTransactionCode(m) == kSystemInfoReply;
    if (!m || length < (full ? kSystemInfoReadLength : kSystemInfoBroadcastReadLength))
        return;
    CMarketSession& s = Session();
    hostmsg::ByteReader r(m, length);
    // The header's first alpha byte carries the number of message streams; a blank means one.
    const uint8_t streams = m[hostmsg::kOffAlpha];
    const bool single = streams == ' ' || streams == 0;
    s.m_nStreams = single ? 1 : streams;
    gApp.m_nMessageStreams[m_nMarket] = s.m_nStreams;
    gApp.m_bMultiStream[m_nMarket] = single ? 0 : 1;
    for (int k = 0; k < 4; ++k)
        s.m_nMarketStatus[k] = r.I16(38 + 2 * static_cast<std::size_t>(k));
    s.m_lInfo46 = r.U32(46);
    for (int k = 0; k < 9; ++k)
        s.m_wSystemParams[k] = r.U16(50 + 2 * static_cast<std::size_t>(k));
    s.m_nAutoLockPeriod = s.m_wSystemParams[8];
    s.m_lInfo68 = r.U32(68);
    s.m_lInfo72 = r.U32(72);
    s.m_wInfo76 = r.U16(76);
    const uint8_t flags = m[78];
    if (full) {
        s.m_bLimitsFlag = (flags & 0x10) ? 1 : 0;
        s.m_bBulkUploadSelected = (flags & 0x08) ? 1 : 0;
        s.m_wLimitsValue = r.U16(84);
    }
    s.m_wInfoFlag20 = (flags & 0x20) ? 1 : 0;
    const bool b40 = (flags & 0x40) != 0;
    const bool b80 = (flags & 0x80) != 0;
    s.m_chInfoCode = b40 && b80 ? '3' : (b80 ? '2' : (b40 ? '1' : '0'));
    s.m_wInfo80 = r.U16(80);
    s.m_wMWRefreshMs = static_cast<u16>(std::min<uint32_t>(1000u * r.U16(82), 0xFFFFu));
}

void LogonConversation::ApplyAutoLockPeriod()
{
    IdleLockSettings::ApplyHostIdlePeriod(m_nMarket, Session().m_nAutoLockPeriod);
}

int LogonConversation::CheckMarketStatus(const uint8_t* m, std::size_t length)
{
    if (!m || length < kMarketStatusReadLength)
        return RefuseShortReply();
    CMarketSession& s = Session();
    hostmsg::ByteReader r(m, length);
    int16_t words[4];
    bool same = true;
    for (int k = 0; k < 4; ++k) {
        words[k] = r.I16(38 + 2 * static_cast<std::size_t>(k));
        same = same && words[k] == s.m_nMarketStatus[k];
    }
    if (same) {
        kz::MessageBox(QString::fromLatin1(kz::logon::kMarketStatusChangingText),
                       QString::fromLatin1(kz::logon::kMarketStatusCaption), MB_OK | kIconStop);
        if (const HWND frame = MainFrameHandle())
            kz::PostMessage(frame, WM_LOGOFF, static_cast<WPARAM>(m_nMarket), 0);
        return 0;
    }
    for (int k = 0; k < 4; ++k)
        s.m_nMarketStatus[k] = words[k];
    SetProgressText(kIdsUpdatingSecStatus);
    RunSecurityStatusStep();
    return 1;
}

// ---- Local-database update ---------------------------------------------------------------------

int LogonConversation::SendLdbUpdateRequest()
{
    CKovaPlusDB* db = Database();
    if (!db)
        return FailCommunications();
    const int16_t market = static_cast<int16_t>(m_nMarket);
    CMarketSession& s = Session();
    auto busy = [this] {
        m_nStatusCode = kStatusCommFailed;
        SetStatusText(kz::logon::kLdbBusyText);
        return 0;
    };

    if (db->CheckDatabaseIntegrity(market) == ldb::kLockRefused)
        return busy();
    USER_RECORD user{};
    const int32_t storedDay = db->GetUserInfo(&user, market) == 0 ? user.day_value : 0;

    const uint32_t storedSecurityTime = db->GetSecUpdateTime(m_nMarket);
    uint32_t securityTime = m_bSecStatusFailed ? 0 : storedSecurityTime;
    m_storedSecurityTime = storedSecurityTime;
    // Only a database that holds none of the market's securities is put back from its backup
    // (or initialised when that fails): a failed status step just asks the host for every
    // security, it must not cost the client masters kept in the common database. Nor may the
    // second market's first logon: the common database already holds the other market's
    // securities then, and putting back or emptying it would lose them; the host sends this
    // market's in full all the same.
    if (storedSecurityTime == 0 && !CUtilRestore::CommonDBRestored() && db->SecurityExists() != 0) {
        const int32_t restored = CUtilRestore::RestoreCommonDBFromBackup(m_nMarket);
        if (restored == 0) {
            securityTime = db->GetSecUpdateTime(m_nMarket);
        } else {
            db->InitialiseDB(restored, m_nMarket);
            securityTime = 0;
        }
        m_storedSecurityTime = securityTime;
    }
    const uint32_t participantTime = db->GetParUpdateTime(m_nMarket);

    const int16_t day = db->InitialiseFilesAndIdvDB(storedDay, static_cast<int32_t>(s.m_lBatch1EndTime), market);
    if (day == ldb::kLockRefused)
        return busy();

    std::vector<uint8_t> r(kLdbUpdateRequestLength, 0);
    r[hostmsg::kOffAlpha] = ' ';
    r[hostmsg::kOffAlpha + 1] = ' ';
    hostmsg::SetTransactionCode(r.data(), kLdbUpdateRequest);
    hostmsg::SetMessageLength(r.data(), kLdbUpdateRequestLength);
    hostmsg::ByteWriter w(r);
    w.U32(38, securityTime).U32(42, participantTime);
    r[46] = day != 0 ? 'G' : 'N';
    for (int k = 0; k < 4; ++k)
        w.I16(48 + 2 * static_cast<std::size_t>(k), s.m_nMarketStatus[k]);
    return PostRequest(r.data(), r.size()) ? 1 : FailCommunications();
}

int LogonConversation::HandleLdbUpdateEnd()
{
    CKovaPlusDB* db = Database();
    if (!db)
        return FailCommunications();
    CMarketSession& s = Session();
    db->WriteUserRecord(static_cast<int32_t>(s.m_lBatch1EndTime), static_cast<int16_t>(m_nMarket));
    const uint32_t user = (s.m_nManagerType == 1 || s.m_nManagerType == 2) ? s.m_lActingUserId : s.m_lUserId;
    const std::vector<uint8_t> r =
        kz::logon::BuildSecondUpdateRequest(*db, m_nMarket, gApp.m_bMultiStream[m_nMarket].load() != 0, user);
    return PostRequest(r.data(), r.size()) ? 1 : FailCommunications();
}

int LogonConversation::HandleLdbUpdateComplete()
{
    SetProgressText(kIdsLdbUpdateComplete);
    std::vector<uint8_t> r(kListRequestLength, 0);
    r[hostmsg::kOffAlpha] = ' ';
    r[hostmsg::kOffAlpha + 1] = ' ';
    hostmsg::SetTransactionCode(r.data(), kListRequest);
    hostmsg::SetMessageLength(r.data(), kListRequestLength);
    return PostRequest(r.data(), r.size()) ? 1 : FailCommunications();
}

// ---- End of the logon and the user's limits ---------------------------------------------------

int LogonConversation::HandleLogonComplete(const uint8_t* m, std::size_t length)
{
    if (TakeReplyError(m, length) == 0)
        return 0;
    // The list it carries is not kept. Nothing of this object is touched after the main frame
    // has been told: the frame may close the logon window, and this helper with it.
    const int market = m_nMarket;
    gApp.m_nCurrentMarket = market;
    if (const HWND frame = MainFrameHandle())
        kz::SendMessage(frame, WM_LOGON_COMPLETE, static_cast<WPARAM>(market), 0);
    for (int slot : {NetworkWindowSlot::BroadcastCM, NetworkWindowSlot::BroadcastZORA}) {
        const HWND broadcast = gApp.GetNetworkWindow(slot).hWnd;
        if (broadcast && kz::IsWindow(broadcast))
            kz::PostMessage(broadcast, WM_LOGON_COMPLETE, 0, 0);
    }
    if (const HWND frame = MainFrameHandle())
        kz::PostMessage(frame, WM_LOGON_FINISHED, kLogonFinishedValue, 0);
    return 1;
}

int LogonConversation::SendUserDataRequest()
{
    CMarketSession& s = Session();
    if (s.m_nManagerType == 1 || s.m_nManagerType == 2)
        s.m_lUserId = s.m_lActingUserId;
    std::vector<uint8_t> r(kLimitsRequestLength, 0);
    r[hostmsg::kOffAlpha] = ' ';
    r[hostmsg::kOffAlpha + 1] = ' ';
    hostmsg::SetTransactionCode(r.data(), kLimitsRequest);
    hostmsg::SetMessageLength(r.data(), kLimitsRequestLength);
    PutPadded(&r[38], 5, Bounded(s.m_szBrokerId, 5));
    hostmsg::ByteWriter(r).U32(44, s.m_lUserId);
    return PostRequest(r.data(), r.size());
}

void LogonConversation::StoreLimitsReply(const uint8_t* m, std::size_t length)
{
    if (length < kLimitsReadLength)
        return;
    CMarketSession& s = Session();
    hostmsg::ByteReader r(m, length);
    // Limits of another user say nothing about this session's: the ones held stay in force.
    if (r.U32(44) != s.m_lUserId)
        return;
    s.m_dReply5134.dMaxQuantity = r.F64(48);
    s.m_dReply5134.dMaxValue = r.F64(56);
    s.SetLimitFlags(m[65] != 'N' ? 1 : 0, m[64] == 'Y' ? 1 : 0);
}

void LogonConversation::StoreFlagsReply(const uint8_t* m, std::size_t length)
{
    if (length < kFlagsReadLength)
        return;
    CMarketSession& s = Session();
    hostmsg::ByteReader r(m, length);
    s.m_wLimitsValue = r.U16(38);
    s.m_bLimitsFlag = (m[52] & 0x08) ? 1 : 0;
    s.m_bBulkUploadSelected = (m[52] & 0x04) ? 1 : 0;
}

// ---- Replies --------------------------------------------------------------------------------

int LogonConversation::ProcessReply(uint8_t* reply, std::size_t length)
{
    BeginReply();
    if (!reply || length < static_cast<std::size_t>(hostmsg::kHeaderSize))
        return 0;
    // The length field may say less than arrived, never more: read no further than it says.
    const int16_t declared = hostmsg::GetMessageLength(reply);
    if (declared >= hostmsg::kHeaderSize && static_cast<std::size_t>(declared) < length)
        length = static_cast<std::size_t>(declared);
    const int16_t code = hostmsg::GetTransactionCode(reply);
    // Any other step of the conversation (the end of the update, a box, the next request) finds
    // the update's records committed.
    if (code != m_codes.securityRecordCode && code != m_codes.securityStatusCode && code != kLdbEnvelope &&
        code != kLdbParticipant && code != kLdbSuoql)
        EndUpdateGroup();

    // The sign-on reply carries its error text in a body that may be enciphered.
    if (code == kSignOnReply)
        return ProcessSignOnReply(reply, length);
    if (code == kSystemInfoReply || code == kSystemInfoBroadcast || code == kMarketStatusReply)
        return ProcessSystemInfoReply(reply, length);
    if (TakeReplyError(reply, length) == 0)
        return 0;

    if (code == m_codes.securityRecordCode) {
        ApplyUpdateRecord([&](CKovaPlusDB& db) {
            kz::logon::ApplySecurityUpdate(db, reply, length, m_nMarket, &m_instrumentNames, m_storedSecurityTime);
        });
        return 1;
    }
    if (code == m_codes.securityStatusCode) {
        ApplyUpdateRecord([&](CKovaPlusDB& db) { kz::logon::ApplySecurityStatusList(db, reply, length); });
        return 1;
    }
    switch (code) {
    case kDealerSignOnReply:
        return HandleDealerSignOnReply(reply, length);
    case kFlagsReply:
        StoreFlagsReply(reply, length);
        return 1;
    case kListReply7203:
        return 1;
    case kLdbUpdateStart:
        SetProgressText(kIdsUpdatingLdb);
        return 1;
    case kLdbEnvelope: {
        std::vector<uint8_t> inner = kz::logon::UnwrapEnvelope(reply, length);
        if (!inner.empty())
            ProcessReply(inner.data(), inner.size());
        return 1;
    }
    case kLdbParticipant:
        ApplyUpdateRecord([&](CKovaPlusDB& db) { kz::logon::ApplyParticipantUpdate(db, reply, length, m_nMarket); });
        return 1;
    case kLdbUpdateEnd:
        return HandleLdbUpdateEnd();
    case kLdbSuoql:
        ApplyUpdateRecord([&](CKovaPlusDB& db) {
            kz::logon::ApplySuoqlUpdate(db, reply, length, m_nMarket, gApp.m_bMultiStream[m_nMarket].load() != 0);
        });
        return 0;
    case kLdbUpdateComplete:
        return HandleLdbUpdateComplete();
    case kLogonComplete:
        return HandleLogonComplete(reply, length);
    case kLimitsReply:
        StoreLimitsReply(reply, length);
        return 1;
    default:
        return 0;
    }
}

void LogonConversation::ApplyUpdateRecord(const std::function<void(CKovaPlusDB&)>& apply)
{
    CKovaPlusDB* db = Database();
    if (!db)
        return;
    LdbWriteGroup& group = UpdateGroup(*db);
    apply(*db);
    group.MessageDone();
}

std::unique_ptr<CLogonHelper> CreateLogonHelper(int market)
{
    if (market == 0)
        return std::make_unique<CLogonHelperCM>();
    if (market == 1)
        return std::make_unique<CLogonHelperZORA>();
    return nullptr;
}
