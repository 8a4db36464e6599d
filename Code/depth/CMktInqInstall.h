#pragma once
// Registers the market inquiry window class (window type 11) and the market inquiry glue of both
// markets with the primary inquiry window.
void InstallMarketInquiry();
