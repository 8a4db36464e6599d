#pragma once
// Layout of the best-price broadcast (TC_BCAST_ONLY_MBP for the capital market,
// TC_BCAST_ONLY_MBP_2 for the lending market): after the header a record count, then the
// records, each of its market's size.
#include "hostcomm/HostMessage.h"

#include <cstddef>

namespace hostmsg {

constexpr size_t kBestPriceCountOffset = kOffBody;
constexpr size_t kBestPriceRecordsOffset = kOffBody + 2;
constexpr size_t kBestPriceRecordSize[2] = {258, 214}; // by market

} // namespace hostmsg
