#include "hostmsg/MessageAreaDownloadSteps.h"

#include "hostmsg/CMessage.h"
#include "hostmsg/CMessageSession.h"
#include "hostcomm/HostCommLog.h"
#include "hostcomm/HostMessage.h"
#include "localdb/CKovaPlusDB.h"
#include "localdb/LdbWriteGroup.h"
#include "platform/KzMessageBox.h"
#include "session/CAppSession.h"

#include <cstdio>

namespace {

enum DownloadCode : i16 { kDownloadRequest = 7000, kDownloadHeader = 7011, kDownloadData = 7021, kDownloadTrailer = 7031 };
constexpr size_t kRequestSize = 46;
constexpr size_t kEmbeddedOffset = 40;
// A broadcast writes its stream as decimal text from byte 28 up to the end of the time-stamp area
// at byte 35; the length field follows, and its bytes can look like digits.
constexpr size_t kBroadcastStream[2] = {28, 35};
constexpr size_t kReplyStreamDigit = 35;

} // namespace

MessageAreaDownloadSteps::MessageAreaDownloadSteps(const MessageAreaMarket& market) : m_market(market) {}

MessageAreaDownloadSteps::~MessageAreaDownloadSteps()
{
    EndGroup();
}

void MessageAreaDownloadSteps::EndGroup()
{
    if (!m_group)
        return;
    // The database object may have gone first (its tasks went with it).
    if (gApp.m_pDB != &m_group->Database())
        m_group->Abandon();
    m_group.reset();
}

void MessageAreaDownloadSteps::EndOfDelivery()
{
    EndGroup();
}

bool MessageAreaDownloadSteps::IsStep(i16 code)
{
    return code == kDownloadHeader || code == kDownloadData || code == kDownloadTrailer;
}

void MessageAreaDownloadSteps::Carry(i16 code, unsigned char* message, size_t length, int depth, u16* flags,
                                     const ModeSwitch& setDownloadMode, const EmbeddedHandler& handleEmbedded)
{
    switch (code) {
    case kDownloadHeader:
        OnHeader(setDownloadMode);
        break;
    case kDownloadData:
        OnData(message, length, depth, handleEmbedded);
        break;
    case kDownloadTrailer:
        OnTrailer(flags, setDownloadMode);
        break;
    default:
        break;
    }
}

void MessageAreaDownloadSteps::OnHeader(const ModeSwitch& setDownloadMode)
{
    setDownloadMode(1);
    m_market.suspendOnlinePrint();
    if (m_market.lockRefusedText == nullptr)
        return;
    CKovaPlusDB* db = gApp.m_pDB;
    const i16 dbIndex = static_cast<i16>(m_market.market);
    m_bHoldsMsgLock = db != nullptr && db->LDBRecLock(ldb::LDB_MESSAGE_LINE, "x", dbIndex) == 0;
    if (!m_bHoldsMsgLock)
        kz::MessageBox(QString::fromLatin1(m_market.lockRefusedText));
    m_bHoldsSeqLock = db != nullptr && db->LDBRecLock(ldb::LDB_INT_SEQ, "x", dbIndex) == 0;
}

void MessageAreaDownloadSteps::OnData(unsigned char* message, size_t length, int depth,
                                      const EmbeddedHandler& handleEmbedded)
{
    if (gApp.m_MarketSession[m_market.market].m_bDownloadDone)
        return;
    if (depth > 0 || length < kEmbeddedOffset + hostmsg::kHeaderSize) {
        m_market.logRefusedData(length, -1, 0);
        return;
    }
    unsigned char* embedded = message + kEmbeddedOffset;
    hostmsg::SwapHeaderBytes(embedded);
    // The host counts the two bytes that precede a message on the wire; the message itself must
    // lie wholly inside what arrived.
    const int declared = static_cast<u16>(hostmsg::GetMessageLength(embedded));
    const int own = declared - hostmsg::kWireLead;
    const size_t room = length - kEmbeddedOffset;
    if (own < hostmsg::kHeaderSize || static_cast<size_t>(own) > room) {
        m_market.logRefusedData(length, declared, room);
        return;
    }
    hostmsg::SetMessageLength(embedded, static_cast<i16>(own));
    if (!m_group && gApp.m_pDB != nullptr)
        m_group = std::make_unique<LdbWriteGroup>(*gApp.m_pDB,
                                                  std::initializer_list<int16_t>{static_cast<int16_t>(m_market.market)});
    handleEmbedded(embedded, static_cast<size_t>(own), depth + 1);
    if (m_group)
        m_group->MessageDone();
}

void MessageAreaDownloadSteps::ReleaseLocks()
{
    EndGroup();
    CKovaPlusDB* db = gApp.m_pDB;
    const i16 dbIndex = static_cast<i16>(m_market.market);
    if (db != nullptr) {
        if (m_bHoldsMsgLock)
            db->LDBRecFree(ldb::LDB_MESSAGE_LINE, dbIndex);
        if (m_bHoldsSeqLock)
            db->LDBRecFree(ldb::LDB_INT_SEQ, dbIndex);
    }
    m_bHoldsMsgLock = false;
    m_bHoldsSeqLock = false;
}

void MessageAreaDownloadSteps::OnTrailer(u16* flags, const ModeSwitch& setDownloadMode)
{
    const int market = m_market.market;
    // The end of a stream: what it stored is committed before the next request or the end.
    EndGroup();
    if (m_market.lockRefusedText != nullptr) {
        // Freed whether or not the header took them: a lock this thread does not hold stays as it is.
        CKovaPlusDB* db = gApp.m_pDB;
        if (db != nullptr) {
            db->LDBRecFree(ldb::LDB_MESSAGE_LINE, static_cast<i16>(market));
            db->LDBRecFree(ldb::LDB_INT_SEQ, static_cast<i16>(market));
        }
        m_bHoldsMsgLock = false;
        m_bHoldsSeqLock = false;
    }

    // The count of streams still to come never goes below zero, whatever the host repeats.
    u16 remaining = gApp.m_nMessageStreams[market].load();
    if (remaining > 0)
        remaining = --gApp.m_nMessageStreams[market];
    CMarketSession& session = gApp.m_MarketSession[market];
    if (remaining > 0) {
        RequestStream(static_cast<int>(msgsession::Streams(session)) - remaining + 1);
        return;
    }
    setDownloadMode(0);
    session.m_bDownloadDone = 1;
    m_market.reloadOnlinePrint();
    *flags = MsgDisposition::Forward;
}

void MessageAreaDownloadSteps::RequestStream(int stream)
{
    const int market = m_market.market;
    unsigned char request[kRequestSize] = {};
    request[6] = ' ';
    request[7] = ' ';
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", stream);
    request[6] = static_cast<unsigned char>(digits[0]);
    hostmsg::SetTransactionCode(request, kDownloadRequest);
    hostmsg::SetMessageLength(request, static_cast<i16>(kRequestSize));
    // The stream resumes at the last message stored for it, else at the start of the host's area.
    CKovaPlusDB* db = gApp.m_pDB;
    ldb_seq_no last{};
    if (db != nullptr && db->GetLastSeqNo(&last, static_cast<i16>(stream), static_cast<i16>(market)) == 0 &&
        !(last.low == 0 && last.high == 0)) {
        hostmsg::ByteWriter(request, kRequestSize)
            .U32(hostmsg::kOffBody, last.high)
            .U32(hostmsg::kOffBody + 4, last.low);
    } else {
        msgsession::MsgAreaStart(gApp.m_MarketSession[market], request + hostmsg::kOffBody);
    }
    if (!msgsession::PostHostRequest(market, request, static_cast<i16>(kRequestSize)) &&
        m_market.requestNotPostedText != nullptr)
        hostcomm::WriteAppLog(m_market.requestNotPostedText);
}

i16 MessageAreaDownloadSteps::MessageStream(const unsigned char* header, bool broadcast)
{
    if (!broadcast)
        return static_cast<i16>(static_cast<signed char>(header[kReplyStreamDigit]) % 10);
    int value = 0;
    for (size_t i = kBroadcastStream[0]; i <= kBroadcastStream[1] && header[i] >= '0' && header[i] <= '9'; ++i)
        value = value * 10 + (header[i] - '0');
    return static_cast<i16>(value);
}
