#pragma once
// Registers the market-by-price window class (window type 5) and the market-by-price inquiry
// glue of both markets with the primary inquiry window.
void InstallMarketByPrice();
