#pragma once
// The lending market's message-class holder lives with the class itself.
#include "hostmsg/CZORAMessage.h"
