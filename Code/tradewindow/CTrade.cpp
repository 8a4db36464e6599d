/*
 * Holds the state that a trade modification or cancellation shares: the working and original order
 * records, the security information, and the last error id and field. Derived classes set the
 * error through Fail. GetErrorText hands it to the window together with the message ErrorText maps
 * from the id.
 */
#include "tradewindow/CTrade.h"

#include <cstring>
#include <map>

CTrade::CTrade()
{
    // All three records start byte-wise zeroed, before any LoadTrade fills them.
    std::memset(&m_Record, 0, sizeof m_Record);
    std::memset(&m_OrigRecord, 0, sizeof m_OrigRecord);
    std::memset(&m_SecurityInfo, 0, sizeof m_SecurityInfo);
}

CTrade::~CTrade() = default;

std::string CTrade::ErrorText(int id)
{
    // The map is built once, on the first call, and shared by every later call.
    static const std::map<int, const char*> texts = {
        {10007, "Participant is Invalid."},
        {10008, "Participant is Inactive."},
        {10022, "Odd Lot Qty should be less than a Regular Lot."},
        {10025, "Invalid Security."},
        {10038, "Quantity entered is invalid."},
        {10039, "QUANTITY must be entered."},
        {10040, "Quantity should be a multiple of Regular Lot."},
        {10041, "Quantity exceeds Issued Capital."},
        {61686, "Retrieving..."},
        {61722, "Communications has failed - Call Support"},
        {61768, "Trade information has not changed, MOD TRADE will not be requested."},
        {61769, " Participant and Volume cannot be changed simultaneously. "},
        {61770, "Trade Already Cancelled."},
        {61771, "New Quantity must be Less than Original Quantity."},
        {65051, "Invalid trade number."},
    };
    const auto it = texts.find(id);
    // An id missing from the table gives an empty text rather than a failure.
    return it == texts.end() ? std::string() : std::string(it->second);
}

int CTrade::GetErrorText(std::string& text, int* field) const
{
    // An id of -1 means no check has failed yet. The text is emptied, the field is reported as -1,
    // and -1 is returned.
    if (m_nErrorId == -1) {
        text.clear();
        if (field)
            *field = -1;
        return -1;
    }
    // The id is returned even when it has no text, so callers test the return value and not the
    // text.
    text = ErrorText(m_nErrorId);
    if (field)
        *field = m_nErrorField;
    return m_nErrorId;
}
