#pragma once
// A window that owns controls and takes their notifications (ControlNotify.h).
#include "platform/KzTypes.h"

struct NMHDR;

class ControlOwner {
public:
    virtual ~ControlOwner() = default;
    // WM_NOTIFY from a child control: wParam is the control id (0 for statics), pHdr the record.
    // The record is valid only during the call.
    virtual LRESULT OnControlNotify(WPARAM wParam, NMHDR* pHdr) = 0;
};
