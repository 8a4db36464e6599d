/*
 * Registers the market-by-price view, then the primary inquiry window's glue makers: CMBPCM for
 * market 0 and CMBPZORA for market 1.
 */
#include "depth/MarketByPriceInstall.h"

#include "depth/CMBP.h"
#include "depth/CMBPCM.h"
#include "depth/CMBPZORA.h"

void InstallMarketByPrice()
{
    RegisterMBPView();
    CPrimaryInquiry::RegisterMaker(CPrimaryInquiry::kMarketByPrice, 0, [] { return std::make_unique<CMBPCM>(); });
    CPrimaryInquiry::RegisterMaker(CPrimaryInquiry::kMarketByPrice, 1, [] { return std::make_unique<CMBPZORA>(); });
}
