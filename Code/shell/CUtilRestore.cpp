/*
 * Defines the upgrade and backup restore entry points declared in the header;
 * RestoreCommonDBFromBackup returns 1, the nothing-copied result.
 */
#include "CUtilRestore.h"

namespace CUtilRestore {

void RunUpgradeRestores(int) {}
void RestoreClientInfoFromOldDB(int) {}
void RestoreClientInfoFromBackup(int) {}
void RestoreDebarredClientsFromOldDB(int) {}
void RestoreIdvDataFromOldDB(int) {}
int32_t RestoreCommonDBFromBackup(int) { return 1; }

} // namespace CUtilRestore
