#include "hostcomm/CTCPInteractiveHelper.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string.h>

#include "hostcomm/HostCommLog.h"
#include "hostcomm/HostMessage.h"
#include "hostcomm/TransactionCodes.h"

using namespace tcpframe;

namespace {

// Where the framed message keeps its transaction code and an invitation its count.
constexpr int kOffFramedCode = kOffMessage + hostmsg::kWireLead + hostmsg::kOffTransactionCode;
constexpr int kOffInvitationCount = kOffMessage + hostmsg::kWireLead + hostmsg::kOffBody;
static_assert(kOffFramedCode + 2 <= kMinReceivedFrame);
static_assert(kOffInvitationCount + 2 == kMinInvitationFrame);

void LogWithError(int error, const char* text)
{
    hostcomm::WriteAppLog(std::to_string(error) + " " + text);
}

// A frame may carry a sign-on request and its password: its bytes are wiped before the memory
// goes back to the heap, also when a buffer grows or drops what was sent.
void Wipe(std::vector<uint8_t>& bytes)
{
    if (!bytes.empty())
        ::explicit_bzero(bytes.data(), bytes.size());
    bytes.clear();
}

void AppendWiped(std::vector<uint8_t>& bytes, const std::vector<uint8_t>& more)
{
    if (bytes.size() + more.size() > bytes.capacity()) {
        std::vector<uint8_t> grown;
        grown.reserve(std::max(bytes.size() + more.size(), 2 * bytes.capacity()));
        grown.assign(bytes.begin(), bytes.end());
        Wipe(bytes);
        bytes.swap(grown);
    }
    bytes.insert(bytes.end(), more.begin(), more.end());
}

void EraseFrontWiped(std::vector<uint8_t>& bytes, size_t count)
{
    if (count == 0)
        return;
    std::vector<uint8_t> rest(bytes.begin() + std::ptrdiff_t(std::min(count, bytes.size())), bytes.end());
    Wipe(bytes);
    bytes.swap(rest);
}

} // namespace

CTCPInteractiveHelper::CTCPInteractiveHelper(TCPFrameLink& link) : m_link(link) {}

CTCPInteractiveHelper::~CTCPInteractiveHelper()
{
    ::explicit_bzero(m_in.data(), m_in.size());
    Wipe(m_out);
    for (std::vector<uint8_t>& frame : m_pending)
        Wipe(frame);
}

void CTCPInteractiveHelper::ResetReader()
{
    ::explicit_bzero(m_in.data(), size_t(m_nEnd));
    m_nBegin = 0;
    m_nEnd = 0;
    m_bWaiting = true;
}

int CTCPInteractiveHelper::BuildFrame(const uint8_t* wire, int n)
{
    if (!wire || n <= 0 || n > kMaxWireMessage) {
        hostcomm::ShowNotice("Invalid Packet Length");
        hostcomm::ShowNotice("Error in Generating Length");
        return 0;
    }
    std::vector<uint8_t> frame(size_t(n + kFrameOverhead), 0);
    std::memcpy(frame.data() + kOffMessage, wire, size_t(n));
    if (!m_validator.SetLength(frame.data(), n)) {
        hostcomm::ShowNotice("Error in Generating Length");
        return 0;
    }
    if (!m_validator.SetChecksum(frame.data())) {
        hostcomm::ShowNotice("Error in generating checksum");
        return 0;
    }
    // The sequence number is stamped when the frame leaves (CommitFrame), so that frames that
    // wait for credit, or are dropped while waiting, never make numbers repeat or skip.
    m_pending.push_back(std::move(frame));
    if (!FlushPending()) {
        hostcomm::ShowNotice("Error in sending data");
        return 0;
    }
    if (!m_pending.empty() && !m_bDialogShown) {
        m_bDialogShown = true;
        m_link.ShowCreditDialog(true);
    }
    return 1;
}

bool CTCPInteractiveHelper::TakeSendCredit()
{
    if (m_nInvitationCount <= 0)
        return false;
    --m_nInvitationCount;
    return true;
}

int CTCPInteractiveHelper::FlushPending()
{
    while (!m_pending.empty() && TakeSendCredit()) {
        std::vector<uint8_t> frame = std::move(m_pending.front());
        m_pending.pop_front();
        const int committed = CommitFrame(frame);
        Wipe(frame);
        if (!committed)
            return 0;
    }
    if (m_pending.empty() && m_bDialogShown) {
        m_bDialogShown = false;
        m_link.ShowCreditDialog(false);
    }
    return 1;
}

int CTCPInteractiveHelper::CommitFrame(std::vector<uint8_t>& frame)
{
    if (!m_validator.SetSequence(frame.data())) {
        hostcomm::ShowNotice("Error in generating sequence no.");
        return 0;
    }
    AppendWiped(m_out, frame);
    return WriteOut();
}

int CTCPInteractiveHelper::WriteOut()
{
    size_t sent = 0;
    while (sent < m_out.size()) {
        const int chunk = int(std::min<size_t>(m_out.size() - sent, 1 << 16));
        const int r = m_link.SendRaw(m_out.data() + sent, chunk);
        if (r < 0) {
            const int error = m_link.LastError();
            if (error == kWouldBlock)
                break;
            hostcomm::ShowNotice(std::to_string(error));
            Wipe(m_out);
            return 0;
        }
        sent += size_t(r);
    }
    EraseFrontWiped(m_out, sent);
    // The rest leaves in order when the socket has room again.
    if (m_bWriteWanted != !m_out.empty()) {
        m_bWriteWanted = !m_out.empty();
        m_link.WantWriteNotification(m_bWriteWanted);
    }
    return 1;
}

int CTCPInteractiveHelper::OnWritable() { return m_out.empty() ? 1 : WriteOut(); }

void CTCPInteractiveHelper::OnCreditDialogCancelled()
{
    m_bDialogShown = false;
    if (!m_pending.empty()) {
        Wipe(m_pending.front());
        m_pending.pop_front();
    }
}

int CTCPInteractiveHelper::IsInvitation(const uint8_t* frame)
{
    // Only a frame the reader accepted comes here: it holds at least kMinReceivedFrame bytes.
    return hostmsg::ByteReader(frame, kMinReceivedFrame).I16(kOffFramedCode) == TC_INVITATION ? 1 : 0;
}

int CTCPInteractiveHelper::ReadFrame(uint8_t* out, uint16_t& frameLength)
{
    for (;;) {
        const int have = m_nEnd - m_nBegin;
        if (have >= 2) {
            const uint16_t F = hostmsg::ByteReader(m_in.data() + m_nBegin, size_t(have)).U16(kOffLength);
            // A frame must hold the two leading bytes and the header of a host message; a shorter
            // one would make the checks below read behind its data.
            if (F < kMinReceivedFrame || F >= kMaxFrame) {
                ResetReader();
                LogWithError(m_link.LastError(), "Receive Block5 Failed");
                return 0;
            }
            if (have >= F) {
                std::memcpy(out, m_in.data() + m_nBegin + 2, size_t(F - 2));
                frameLength = F;
                m_nBegin += F;
                if (m_nBegin == m_nEnd)
                    m_nBegin = m_nEnd = 0;
                m_bWaiting = false;
                return 1;
            }
        }
        // Whatever has arrived of the next frame is kept, and the next read notification goes on
        // from here. Less than a frame is left: it moves to the front, behind it the room for
        // everything the socket holds.
        if (m_nBegin > 0) {
            std::memmove(m_in.data(), m_in.data() + m_nBegin, size_t(have));
            m_nBegin = 0;
            m_nEnd = have;
        }
        const int r = m_link.Recv(m_in.data() + m_nEnd, int(m_in.size()) - m_nEnd);
        if (r < 0) {
            const int error = m_link.LastError();
            if (error == kWouldBlock) {
                m_bWaiting = true;
                return 2;
            }
            ResetReader();
            LogWithError(error, have < 2 ? "Receive Block1 Failed" : "Receive Block3 Failed");
            return 0;
        }
        if (r == 0) {
            ResetReader();
            if (have < 2) {
                LogWithError(m_link.LastError(), have > 0 ? "Receive Block4 Failed" : "Receive Block2 Failed");
                hostcomm::ShowNotice("Connection closed by host");
            } else {
                LogWithError(m_link.LastError(), "Receive Block4 Failed");
            }
            return 0;
        }
        m_nEnd += std::min(r, int(m_in.size()) - m_nEnd);
    }
}

int CTCPInteractiveHelper::ReceiveFrame(uint8_t* out, int& outLength)
{
    uint8_t body[kMaxFrame];
    uint16_t F = 0;
    const int r = ReadFrame(body, F);
    if (r != 1)
        return r;
    uint8_t frame[kMaxFrame];
    hostmsg::ByteWriter(frame, sizeof frame).U16(kOffLength, F);
    std::memcpy(frame + 2, body, size_t(F - 2));
    if (!m_validator.ValidateSequence(frame)) {
        hostcomm::ShowNotice("Error in Validating Sequence No");
        return 0;
    }
    if (!m_validator.ValidateChecksum(frame)) {
        hostcomm::ShowNotice("Error in  Validating CheckSum");
        return 0;
    }
    if (IsInvitation(frame)) {
        if (F < kMinInvitationFrame) {
            LogWithError(0, "Receive Block5 Failed");
            return 0;
        }
        return HandleInvitation(frame) ? 2 : 0;
    }
    outLength = F - kFrameOverhead;
    std::memcpy(out, frame + kOffMessage, size_t(outLength));
    return 1;
}

int CTCPInteractiveHelper::HandleInvitation(const uint8_t* frame)
{
    // ReceiveFrame has refused an invitation shorter than kMinInvitationFrame.
    const uint16_t count = hostmsg::ByteReader(frame, kMinInvitationFrame).U16(kOffInvitationCount);
    m_nInvitationCount = int16_t(count);
    m_link.PublishInvitation(int16_t(count));
    if (m_bFirstInvitation) {
        m_bFirstInvitation = false;
        m_link.SendPendingRequest();
    }
    return FlushPending();
}
