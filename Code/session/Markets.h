#pragma once

// The markets' numbers: the index of gApp.m_MarketSession and of every per-market table, and the
// market a request is posted to or a database is opened for.
inline constexpr int kCapitalMarket = 0;
inline constexpr int kLendingMarket = 1;
