#pragma once
// Whether a UDP broadcast's settings can work at all: the multicast group, the port and the
// local interface address the membership is taken on. A setting that cannot work is refused in
// the configuration sheet and, when it comes from the settings file, named at logon; otherwise
// the link would come up silently and never receive a price.
#include <string>
#include <vector>

namespace hostcomm {

struct UnusableBroadcastSetting {
    std::string name;    // as the configuration sheet labels it: "Multicast", "Port ID", "IP Address"
    std::string value;
    std::string why;
};

// The settings of one UDP broadcast that cannot work, in the sheet's order.
std::vector<UnusableBroadcastSetting> CheckUdpBroadcast(const std::string& group, const std::string& port,
                                                        const std::string& localAddress);

// The market's broadcast settings as its broadcast window reads them from the active profile;
// empty when the broadcast is not UDP or its settings can work.
std::vector<UnusableBroadcastSetting> CheckMarketBroadcast(int market);

// One line per unusable setting: "<market> Broadcast <name> <value>: <why>".
std::string DescribeUnusable(int market, const std::vector<UnusableBroadcastSetting>& settings);

// At logon: the market's broadcast settings that cannot work go to the application log and a box
// names them. The logon goes on (orders need no broadcast). False when something was reported.
bool ReportUnusableBroadcast(int market);

} // namespace hostcomm
