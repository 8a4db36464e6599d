/*
 * Decides whether a market's UDP broadcast settings can work, and reports the ones that cannot.
 * CheckMarketBroadcast picks the record and circuit the same way the broadcast window does. It
 * reads the fixed-width fields and gives up early unless the protocol is UDP. CheckUdpBroadcast
 * tests the group, port and local address independently. DescribeUnusable formats one line per
 * finding, and ReportUnusableBroadcast logs those lines and shows them in a box.
 */
#include "hostcomm/BroadcastSettings.h"

#include "hostcomm/HostCommLog.h"
#include "platform/KzMessageBox.h"
#include "platform/KzNetAddress.h"
#include "session/CAppSession.h"
#include "settings/AppSettingsFields.h"

#include <QString>

#include <cstring>

namespace hostcomm {

namespace {

// strnlen stops at the field width, so a field that fills its array without a terminator is not
// read past.
std::string Field(const char* field, std::size_t width) { return std::string(field, strnlen(field, width)); }

// Any market other than 0 is named "ZORA".
const char* MarketName(int market) { return market == 0 ? "CM" : "ZORA"; }

} // namespace

std::vector<UnusableBroadcastSetting> CheckUdpBroadcast(const std::string& group, const std::string& port,
                                                        const std::string& localAddress)
{
    std::vector<UnusableBroadcastSetting> out;
    // The three checks are independent, so all three can be reported, in the sheet's order. The
    // value is shown trimmed.
    if (!kz::IsMulticastGroup(group))
        out.push_back({"Multicast", kz::TrimBlanks(group), "not a multicast group (224.0.0.0-239.255.255.255)"});
    if (!kz::IsPortNumber(port))
        out.push_back({"Port ID", kz::TrimBlanks(port), "not a port (1-65535)"});
    if (!kz::IsLocalInterfaceAddress(localAddress))
        out.push_back({"IP Address", kz::TrimBlanks(localAddress), "no interface of this machine has this address"});
    return out;
}

std::vector<UnusableBroadcastSetting> CheckMarketBroadcast(int market)
{
    // Only markets 0 and 1 have a record. Any other market returns an empty list, which reads as
    // usable.
    if (market != 0 && market != 1)
        return {};
    // The record and the circuit the market's broadcast window takes (CBroadcast).
    const int profile = gApp.m_ConnectionProfile == 0 || gApp.m_ConnectionProfile == 1 ? gApp.m_ConnectionProfile : market;
    const CONNECTION_SETTINGS& r = gApp.m_Config[profile].m_ConnectionSettings;
    char circuit = gApp.m_cMarketRole[market];
    if (!circuit)
        circuit = market == 1 ? 'S' : 'P';
    // Any circuit letter other than 'S' counts as the primary circuit.
    const bool primary = circuit != 'S';
    const std::string protocol = primary ? Field(r.PrimaryMarketProtocol, sizeof r.PrimaryMarketProtocol)
                                         : Field(r.SecondaryMarketProtocol, sizeof r.SecondaryMarketProtocol);
    // Only an exact "UDP" is checked. X.25 or an unknown protocol gives an empty list.
    if (protocol != "UDP")
        return {};
    return CheckUdpBroadcast(primary ? Field(r.PrimaryMarketAddressUDP, sizeof r.PrimaryMarketAddressUDP)
                                     : Field(r.SecondaryMarketAddressUDP, sizeof r.SecondaryMarketAddressUDP),
                             primary ? Field(r.PrimaryMarketCallDataUDP, sizeof r.PrimaryMarketCallDataUDP)
                                     : Field(r.SecondaryMarketCallDataUDP, sizeof r.SecondaryMarketCallDataUDP),
                             Field(r.LocalIPAddress, sizeof r.LocalIPAddress));
}

std::string DescribeUnusable(int market, const std::vector<UnusableBroadcastSetting>& settings)
{
    std::string text;
    for (const UnusableBroadcastSetting& s : settings) {
        // A newline goes between lines, and none follows the last one.
        if (!text.empty())
            text += "\n";
        text += std::string(MarketName(market)) + " Broadcast " + s.name + " \"" + s.value + "\": " + s.why;
    }
    return text;
}

bool ReportUnusableBroadcast(int market)
{
    const std::vector<UnusableBroadcastSetting> bad = CheckMarketBroadcast(market);
    // True means nothing was shown. The logon goes on in either case.
    if (bad.empty())
        return true;
    const std::string lines = DescribeUnusable(market, bad);
    WriteAppLog("Broadcast settings that cannot work: " + lines);
    kz::MessageBox(QString::fromStdString(lines + "\n\nNo prices will arrive for " + MarketName(market) +
                                          " until the System Configuration is corrected."),
                   QStringLiteral("KOVAZORA"), MB_OK | MB_ICONEXCLAMATION);
    return false;
}

} // namespace hostcomm
