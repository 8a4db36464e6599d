/*
 * Records each message the window receives, except its own destruction, as a Got entry under a
 * mutex, copying out and releasing any data block first. It then answers from a per-message
 * callback set by AnswerWith, or from the virtual Answer when none is set. The query methods take
 * the lock and return copies, so a test thread can read while other threads post; BlocksOf, Params
 * and Count all build on Only.
 */
#include "RecordingWindow.h"

#include "hostcomm/HostMessage.h"
#include "session/CUtilBlocks.h"

#include <QString>

namespace kztest {

namespace {
constexpr std::size_t kHeader = hostmsg::kHeaderSize;
}

int16_t RecordingWindow::Got::code() const
{
    // A block shorter than a header reports code 0, which BlocksOf treats as any code, so such a
    // block is returned only when no code is asked for.
    return bytes.size() >= kHeader ? hostmsg::GetTransactionCode(bytes.data()) : 0;
}

int RecordingWindow::Got::index() const
{
    // The two body bytes are read big-endian: 0x01 0x02 gives 258.
    return bytes.size() >= kHeader + 2 ? (bytes[kHeader] << 8) | bytes[kHeader + 1] : -1;
}

RecordingWindow::RecordingWindow(const char* name)
{
    CreateEndpoint(QString::fromLatin1(name));
}

RecordingWindow::~RecordingWindow()
{
    DestroyWindow();
}

bool RecordingWindow::Records(UINT message) const
{
    return message != WM_DESTROY && message != WM_NCDESTROY;
}

bool RecordingWindow::CarriesBlock(UINT message) const
{
    return message == WM_HOST_REQUEST || message == WM_DATA_BLOCK;
}

LRESULT RecordingWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!Records(message))
        return KzWindow::WindowProc(message, wParam, lParam);
    Got g;
    g.message = message;
    g.wParam = wParam;
    g.lParam = lParam;
    g.thread = kz::GetCurrentThreadId();
    if (CarriesBlock(message)) {
        // The kept entry holds 0 because ConsumeDataBlock releases the block here; the answer
        // below still receives the original wParam and lParam.
        g.lParam = 0;
        CUtilBlocks::ConsumeDataBlock(wParam, lParam, [&](const unsigned char* p, std::size_t n) { g.bytes.assign(p, p + n); });
    }
    std::function<LRESULT(WPARAM, LPARAM)> answer;
    {
        std::lock_guard lock(m_mutex);
        m_got.push_back(std::move(g));
        // The answer is copied out under the lock and called only after the lock is released, so
        // an answer may itself call AnswerWith or a query without deadlocking on the non-recursive
        // mutex.
        if (const auto it = m_answers.find(message); it != m_answers.end())
            answer = it->second;
    }
    return answer ? answer(wParam, lParam) : Answer(message);
}

void RecordingWindow::AnswerWith(UINT message, LRESULT value)
{
    AnswerWith(message, [value](WPARAM, LPARAM) { return value; });
}

void RecordingWindow::AnswerWith(UINT message, std::function<LRESULT(WPARAM, LPARAM)> answer)
{
    std::lock_guard lock(m_mutex);
    m_answers[message] = std::move(answer);
}

std::vector<RecordingWindow::Got> RecordingWindow::All() const
{
    std::lock_guard lock(m_mutex);
    return m_got;
}

std::vector<RecordingWindow::Got> RecordingWindow::Only(UINT message) const
{
    std::lock_guard lock(m_mutex);
    std::vector<Got> out;
    for (const Got& g : m_got)
        if (g.message == message)
            out.push_back(g);
    return out;
}

std::vector<Bytes> RecordingWindow::BlocksOf(UINT message, int16_t code) const
{
    std::vector<Bytes> out;
    for (const Got& g : Only(message))
        if (code == 0 || g.code() == code)
            out.push_back(g.bytes);
    return out;
}

std::vector<WPARAM> RecordingWindow::Params(UINT message) const
{
    std::vector<WPARAM> out;
    for (const Got& g : Only(message))
        out.push_back(g.wParam);
    return out;
}

size_t RecordingWindow::Count(UINT message) const
{
    return Only(message).size();
}

void RecordingWindow::Clear()
{
    std::lock_guard lock(m_mutex);
    m_got.clear();
}

void PumpAll()
{
    // The loop stops after 1000 rounds even if messages keep arriving, so a window that keeps
    // reposting to itself cannot hang a test.
    for (int i = 0; i < 1000 && kz::PumpMessages() > 0; ++i) {
    }
}

} // namespace kztest
