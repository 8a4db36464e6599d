/*
 * Registers the market inquiry view, then the primary inquiry window's glue makers: CMktInqCM for
 * market 0 and CMktInqZORA for market 1.
 */
#include "depth/CMktInqInstall.h"

#include "depth/CMktInq.h"
#include "depth/CMktInqCM.h"
#include "depth/CMktInqZORA.h"

void InstallMarketInquiry()
{
    RegisterMktInqView();
    CPrimaryInquiry::RegisterMaker(CPrimaryInquiry::kMarketInquiry, 0, [] { return std::make_unique<CMktInqCM>(); });
    CPrimaryInquiry::RegisterMaker(CPrimaryInquiry::kMarketInquiry, 1, [] { return std::make_unique<CMktInqZORA>(); });
}
