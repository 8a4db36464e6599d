#include "depth/MBOInstall.h"

#include "depth/CMBO.h"
#include "depth/CMBOCM.h"
#include "depth/CMBOThrdHndlr.h"
#include "inquiries/CPrimaryInquiry.h"

#include <memory>

void InstallMarketByOrder()
{
    // Market by order exists for the capital market only.
    CPrimaryInquiry::RegisterMaker(CPrimaryInquiry::kMarketByOrder, 0, [] { return std::make_unique<CMBOCM>(); });
    RegisterMBOView();
    InstallMBOThreadHandler();
}
