#pragma once
// What the factory asks of the message windows after making them. Below the shell and the host
// message layer, so that the factory can ask it and the message windows' interface extend it.
#include "platform/KzTypes.h"

class IMessageLines {
public:
    virtual ~IMessageLines() = default;
    // Redraws the window's grid from its stored lines (unless a message-area download runs).
    virtual void RefreshMessageLines(BOOL reset) = 0;
};
