#include "localdb/CKovaPlusDB.h"

#include <atomic>

namespace
{
// Set once at start-up before the worker threads run; atomic so a late reader sees it whole.
std::atomic<CKovaPlusDB*> g_db{nullptr};
} // namespace

CKovaPlusDB* GetKovaPlusDB()
{
    return g_db.load(std::memory_order_acquire);
}

void SetKovaPlusDB(CKovaPlusDB* db)
{
    g_db.store(db, std::memory_order_release);
}
