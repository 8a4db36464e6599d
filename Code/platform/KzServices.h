#pragma once
// The one place where a window finds a service that another library provides: starting an order,
// the client dialogs, printing, the file dialogs, the host requests. A service is an interface;
// the program installs one implementation of each when it starts (kz::app::Terminal), a test
// installs its own for the time of the test. Nothing else hands callbacks from library to library.
//
//   kz::Installed<kz::OrderStarter> orders(&myStarter);   // until `orders` goes
//   if (kz::OrderStarter* s = kz::Service<kz::OrderStarter>()) s->StartOrder(record);
//
// Lookups and installs may come from any thread; an implementation says itself which thread it
// must be called on.
#include <typeindex>
#include <typeinfo>

namespace kz {

namespace services_detail {
void* Find(std::type_index service);
// Puts `implementation` in place of the service's current one (null removes it); returns the one
// it replaced.
void* Exchange(std::type_index service, void* implementation);
} // namespace services_detail

// The implementation installed for S, or null when there is none.
template <class S>
S* Service()
{
    return static_cast<S*>(services_detail::Find(std::type_index(typeid(S))));
}

// Installs an implementation for as long as this object lives, then puts back the one before.
template <class S>
class Installed {
public:
    explicit Installed(S* implementation)
        : m_pPrevious(static_cast<S*>(services_detail::Exchange(std::type_index(typeid(S)), implementation)))
    {
    }
    ~Installed() { services_detail::Exchange(std::type_index(typeid(S)), m_pPrevious); }
    Installed(const Installed&) = delete;
    Installed& operator=(const Installed&) = delete;

private:
    S* m_pPrevious;
};

} // namespace kz
