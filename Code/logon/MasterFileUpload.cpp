#include "MasterFileUpload.h"

#include "CUploadUI.h"

namespace MasterFileUpload {

QString Run(CUploadUI& dialog, uint32_t (&fileFound)[4])
{
    (void)dialog;
    for (uint32_t& f : fileFound)
        f = 0;
    return {};
}

} // namespace MasterFileUpload
