/*
 * Keeps one process-wide map from service type to an untyped implementation pointer, behind a
 * mutex.
 */
#include "platform/KzServices.h"

#include <mutex>
#include <unordered_map>

namespace kz::services_detail {
namespace {

struct Registry {
    std::mutex lock;
    std::unordered_map<std::type_index, void*> services;
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

} // namespace

void* Find(std::type_index service)
{
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    const auto it = r.services.find(service);
    return it == r.services.end() ? nullptr : it->second;
}

void* Exchange(std::type_index service, void* implementation)
{
    Registry& r = TheRegistry();
    std::lock_guard guard(r.lock);
    // operator[] adds a null slot on first use, so the first install returns null and a removed
    // service stays as a null entry.
    void*& slot = r.services[service];
    void* previous = slot;
    slot = implementation;
    return previous;
}

} // namespace kz::services_detail
