/*
 * Defines the lending market's host error explanations as a table of error-number and text pairs,
 * and counts its entries.
 */
#include "hostmsg/ZoraMessageTexts.h"

namespace ZoraText {

// Spelling, inner double blanks and trailing blanks are the host's and must stay as they are.
const ErrorText kErrorTexts[] = {
    {16407, "Recall order rejected due to insufficient positions."},
    {16408, "Repay order rejected due to insufficient positions."},
    {17015, "Recall orders are not allowed for this security."},
    {17016, "Repay orders are not allowed for this security."},
    {17017, "Recall and repay orders are not allowed in ZORA."},
    {17019, "Recall order rejected by system."},
    {17020, "Repay order rejected by system."},
    {17022, "Rollover order rejected due to insufficient Position."},
    {17023, "Rollover order rejected by the system."},
    {17024, "The account is disabled from trading as per directions of TORB/Statutory Authority."},
    {17025, "Account is disabled for trading in the scrip during the Trading Window closure period (TORB PIT Reg). "
            "Please contact the company for more details."},
    {17184, "Order Rejected as user has NO trading rights."},
};

// The count is taken from the array itself, so a row added above needs no change here; it is
// defined here because the header declares the array without a bound.
const std::size_t kErrorTextCount = sizeof kErrorTexts / sizeof kErrorTexts[0];

} // namespace ZoraText
