// Received bytes of a TCP interactive connection, arriving in chunks the input chooses, through
// the frame reader and its checks. Nothing may read or write outside the frame buffers.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

#include "hostcomm/CTCPInteractiveHelper.h"
#include "hostcomm/HostMessage.h"

namespace {

class FuzzLink : public TCPFrameLink
{
public:
    std::deque<std::vector<uint8_t>> arrivals;
    int error = 0;
    int Recv(uint8_t* buffer, int length) override
    {
        if (arrivals.empty()) {
            error = CTCPInteractiveHelper::kWouldBlock;
            return -1;
        }
        auto& front = arrivals.front();
        if (front.empty()) {  // an empty chunk stands for the peer closing
            arrivals.pop_front();
            return 0;
        }
        const int n = std::min<int>(length, int(front.size()));
        std::memcpy(buffer, front.data(), size_t(n));
        front.erase(front.begin(), front.begin() + n);
        if (front.empty())
            arrivals.pop_front();
        return n;
    }
    int SendRaw(const uint8_t*, int length) override { return length; }
    int LastError() const override { return error; }
    void WantWriteNotification(bool) override {}
    void SendPendingRequest() override {}
    void PublishInvitation(int) override {}
    void ShowCreditDialog(bool) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte chooses the chunk size (0 = everything at once).
    const size_t chunk = data[0] == 0 ? size : data[0];
    FuzzLink link;
    for (size_t pos = 1; pos < size; pos += chunk)
        link.arrivals.emplace_back(data + pos, data + std::min(size, pos + chunk));
    CTCPInteractiveHelper helper(link);
    uint8_t out[1024];
    for (int guard = 0; guard < 4096 && !link.arrivals.empty(); ++guard) {
        int n = -1;
        const int r = helper.ReceiveFrame(out, n);
        if (r == 0)
            break;
        if (r == 1) {
            if (n < 40 || n > 1002)
                __builtin_trap();
            hostmsg::CheckInteractiveReply(out, size_t(n));
        }
    }
    // Frames built after whatever arrived still fit their buffers.
    if (size >= 40 && size <= 1002)
        helper.BuildFrame(data, int(size));
    return 0;
}
