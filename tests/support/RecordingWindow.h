#pragma once
// A window that stands in for any receiver a test wants to watch: the main frame, an interactive
// window, a logon window, a message server. It keeps every message that reaches it in order, with
// the bytes of each data block (freed as the real receiver frees it) and the thread that handled
// it. Worker threads post to it while the test thread reads, so every read takes a copy.
#include "platform/KzWindow.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace kztest {

using Bytes = std::vector<uint8_t>;

class RecordingWindow : public KzWindow
{
public:
    struct Got
    {
        UINT message = 0;
        WPARAM wParam = 0;
        LPARAM lParam = 0;  // 0 for a data block: it is freed once its bytes are copied
        Bytes bytes;
        DWORD thread = 0;
        // The transaction code of a block that holds a whole header; 0 otherwise.
        int16_t code() const;
        // The 16-bit number that starts a block's body (see Numbered), -1 without one.
        int index() const;
        uint16_t value() const { return LOWORD(wParam); }
    };

    explicit RecordingWindow(const char* name = "recorder");
    ~RecordingWindow() override;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    std::vector<Got> All() const;
    std::vector<Got> Only(UINT message) const;
    // The bytes of the blocks of one message, of one transaction code when `code` is not 0.
    std::vector<Bytes> BlocksOf(UINT message, int16_t code = 0) const;
    // The wParam of each message of one kind, in order.
    std::vector<WPARAM> Params(UINT message) const;
    size_t Count(UINT message) const;
    void Clear();
    // What a kept message of kind `message` answers from now on (Answer below until told).
    void AnswerWith(UINT message, LRESULT value);
    void AnswerWith(UINT message, std::function<LRESULT(WPARAM wParam, LPARAM lParam)> answer);

protected:
    // Which messages are kept; the rest go on to KzWindow. All but the window's own destruction.
    virtual bool Records(UINT message) const;
    // Which messages carry a data block in lParam: host requests and data blocks.
    virtual bool CarriesBlock(UINT message) const;
    // What a kept message answers.
    virtual LRESULT Answer(UINT) const { return 1; }

private:
    mutable std::mutex m_mutex;
    std::vector<Got> m_got;
    std::map<UINT, std::function<LRESULT(WPARAM, LPARAM)>> m_answers;
};

// Delivers the calling thread's posted messages until none is left, those posted meanwhile too.
void PumpAll();

} // namespace kztest
