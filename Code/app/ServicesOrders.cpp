/*
 * Installs one service, the security descriptor band, for the returned group's lifetime;
 * DescriptorBand forwards each show and hide to the securities library.
 */
#include "app/TerminalServices.h"

#include "marketwatch/MarketWatchPeers.h"
#include "platform/KzServices.h"
#include "securities/CSecurityDescriptorWnd.h"

namespace kz::app {
namespace {

// The market watch's "View Details" band is the securities library's descriptor window.
class DescriptorBand final : public SecurityDescriptors {
public:
    bool Show(QWidget* parent, const QRect& band, u32 token, int market) override
    {
        // True only when a descriptor window comes back; the token goes over as a signed 32-bit
        // value.
        return OpenSecurityDescriptor(parent, market, static_cast<int32_t>(token), band.top(), band.bottom()) != nullptr;
    }
    void Hide() override { HideSecurityDescriptors(); }
};

class OrdersServiceGroup final : public ServiceGroup {
    Provided<SecurityDescriptors, DescriptorBand> m_Descriptors;
};

} // namespace

std::unique_ptr<ServiceGroup> MakeOrdersServices()
{
    return std::make_unique<OrdersServiceGroup>();
}

} // namespace kz::app
