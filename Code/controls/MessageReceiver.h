#pragma once
#include "platform/KzTypes.h"

namespace kz::controls {

// Posted plain message to an owner (WM_USER+n with two parameters): a platform window gets it
// through its queue, any other owner through MessageReceiver.
class MessageReceiver {
public:
    virtual ~MessageReceiver() = default;
    virtual void OnControlMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
};

} // namespace kz::controls
