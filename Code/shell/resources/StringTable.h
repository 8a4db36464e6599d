#pragma once
// The program's string table: texts by resource id, as the message boxes, date formats,
// vocabulary and report titles load them.
#include "platform/KzTypes.h"

// The text of a string resource, or null when the table has no such id.
const char* LoadResString(u32 id);

// Makes the core utilities' string look-up (KzLoadString) read this table first.
void InstallStringTable();
