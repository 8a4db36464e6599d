// Every status a model of the inquiry windows reports reaches the status line as a text: an id
// without one would show the user an empty line.
#include "inquiries/InquiryStrings.h"

#include <gtest/gtest.h>

namespace {

struct StatusText {
    int id;
    const char* text;
};

TEST(InquiryStrings, EveryStatusOfTheModelsHasItsText)
{
    const StatusText table[] = {
        {65271, "Enter Valid End Time"},
        {65279, "Enter Valid Start Time"},
        {65278, "Start time must be less than the current time"},
        {65095, "Start Time must be less than the End Time"},
        {65096, "User/Branch Id Cannot be changed"},
        {65097, "Invalid Combination Of terms"},
        {61713, "Invalid Security."},
        {61231, "Data not available"},
        {61235, "End of list."},
        {65088, "First page is being viewed."},
        {65109, "Host Request Could Not Be Sent "},
        {65090, "\" No Outstanding Orders.\""},
        {65125, "No Outstanding Orders"},
        {65187, "ALL Books available for own User Id only."},
        {65089, "User/Brach id can not be changed."},
        {10060, "Not a valid contract."},
        {61219, "Invalid Instrument Name"},
        {65121, "Please Log In Appropriate Market Segment "},
    };
    for (const StatusText& s : table)
        EXPECT_EQ(InquiryString(s.id), QString::fromLatin1(s.text)) << s.id;
    // 0 and -1 (a request sent) empty the line.
    EXPECT_TRUE(InquiryString(0).isEmpty());
    EXPECT_TRUE(InquiryString(-1).isEmpty());
}

} // namespace
