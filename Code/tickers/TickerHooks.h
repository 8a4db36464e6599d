#pragma once
// Makes the tickers and index windows reachable: the views the factory creates (the two market
// tickers, the index window), the ticker feed of worker thread 5, and the commands of the ticker
// selection and the index graph. Called once at start, with the index store's registration.
void InstallTickers();
