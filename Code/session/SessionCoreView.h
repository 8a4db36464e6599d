#pragma once
// What the core utilities read of the session, answered from gApp, and the one host clock.
class CSysTime;

// Installs the session's view for the core utilities (idempotent).
void InstallSessionCoreView();
// The process host clock (the session's m_HostClock); ticked each second by the main frame.
CSysTime& HostClock();
