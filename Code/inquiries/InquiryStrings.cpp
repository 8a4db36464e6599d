/*
 * Maps a string id to the text a window shows. Ids of zero or below give an empty string.
 * Otherwise the application's string table is asked first through KzLoadString, and only when it
 * returns empty text is the table below searched. An id found in neither gives an empty string,
 * and found texts are read as Latin-1.
 */
#include "inquiries/InquiryStrings.h"

#include "core/CoreStrings.h"

namespace {

struct Entry {
    int id;
    const char* text;
};

// Fallback texts by id, used when the string table has none. The search is a linear scan that
// returns the first entry with the id.
constexpr Entry kTexts[] = {
    {10023, "Auction Number must be entered."},
    {10060, "Not a valid contract."},
    {11000, "Activity Log"},
    {11001, "Spread Activity Log"},
    {61219, "Invalid Instrument Name"},
    {61220, "Function Not Available"},
    {61226, "\"All fields must be entered \""},
    {61230, "Not a valid contract"},
    {61231, "Data not available"},
    {61235, "End of list."},
    {61439, "Error in Loading Data. Call Support!"},
    {61440, "Market By Order"},
    {61441, "Market By Price"},
    {61442, "Mkt  Inquiry"},
    {61443, "Spread Market By Price"},
    {61444, "Your request is being processed.."},
    {61543, "N"},
    {61544, "O"},
    {61545, "D"},
    {61546, "A"},
    {61547, "Regular Lot"},
    {61548, "Special Terms"},
    {61549, "Odd Lot"},
    {61550, "Retail Debt"},
    {61551, "Auction"},
    {61552, "Stop Loss"},
    {61553, "Negotiated"},
    {61713, "Invalid Security."},
    {65083, "Outstanding Orders"},
    {65088, "First page is being viewed."},
    {65089, "User/Brach id can not be changed."},
    {65090, "\" No Outstanding Orders.\""},
    {65092, "Spread Outstanding Orders"},
    {65095, "Start Time must be less than the End Time"},
    {65096, "User/Branch Id Cannot be changed"},
    {65097, "Invalid Combination Of terms"},
    {65098, "Previous Trades"},
    {65109, "Host Request Could Not Be Sent "},
    {65121, "Please Log In Appropriate Market Segment "},
    {65125, "No Outstanding Orders"},
    {65187, "ALL Books available for own User Id only."},
    {65255, "Snap Quote"},
    {65270, "V/U"},
    {65271, "Enter Valid End Time"},
    {65278, "Start time must be less than the current time"},
    {65279, "Enter Valid Start Time"},
    {65280, "Mismatch in Market type.Please select appropriate Market."},
};

} // namespace

QString InquiryString(int id)
{
    if (id <= 0)
        return {};
    const std::string loaded = KzLoadString(id);
    // Any non-empty text from the string table takes precedence over the entry here for the same
    // id.
    if (!loaded.empty())
        return QString::fromLatin1(loaded.c_str());
    for (const Entry& e : kTexts)
        if (e.id == id)
            return QString::fromLatin1(e.text);
    return {};
}
