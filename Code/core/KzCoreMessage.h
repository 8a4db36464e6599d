#pragma once
// The core library shows a message box in very few places and must not depend on the widget
// layer: it hands the text to a sink that the shell installs (the platform's message-box
// service). Without a sink the text goes to standard error.
#include <string>

using KzCoreMessageSink = void (*)(const std::string& text);

void KzCoreMessage(const std::string& text);
void KzSetCoreMessageSink(KzCoreMessageSink sink);
