#pragma once
// The host message layer installs itself: the workers' thread windows make the message server,
// its thread handler and the UI helper, and the message lines the local database hands back to
// the message windows are those the second on-line filter shows. Called once by the program,
// and by tests that need it.
void InstallHostMessageHooks();
