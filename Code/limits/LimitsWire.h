#pragma once
// What the limits windows share about host messages: how a request starts, how a reply is
// recognised as the one a window waits for, the error text of a refused request, and the unit
// in which order value limits travel.
//
// A reply is read only when its code, its length and (where the layout has one) its member id
// say it is the message the reader expects: a routed block of another layout, or a short one, is
// never read as this one.
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class LimitsWire
{
public:
    // Order value limits travel in hundredths of the currency unit; users type lakhs.
    static constexpr double kPerLakh = 10000000.0;
    // The value that stands for "no limit".
    static constexpr double kUnlimited = -1.0;
    // The host's error that ends a bulk upload.
    static constexpr int kBulkUpdateNotAllowed = 16488;

    // A request of `length` bytes: zeroed, the alpha field (two blanks unless given), code and
    // length in the header in processor order (the interactive window converts the header).
    static std::vector<uint8_t> MakeRequest(int16_t code, int length, const char* alpha = "  ");

    // A user list request to a market: the own member id (blank-padded) at 38 and, from a branch
    // manager (user type 5), the own branch at 44 (0: the users of all branches).
    static std::vector<uint8_t> UserListRequest(int16_t code, int length, int market);
    // Writes up to five characters of `id` at `at`, padded with blanks or zero bytes.
    static void PutMemberId(uint8_t* at, const char* id, bool blankPadded);
    // The member id of a market's session as text (at most five characters).
    static std::string OwnMemberId(int market);
    // True when the five bytes at `at` are the session's member id, zero-padded.
    static bool IsOwnMemberId(const uint8_t* at, int market);

    static int16_t CodeOf(const uint8_t* message, std::size_t length);
    static int16_t ErrorOf(const uint8_t* message, std::size_t length);
    // True when the message holds a header, carries `code` and at least `minLength` bytes.
    static bool Is(const uint8_t* message, std::size_t length, int16_t code, std::size_t minLength);

    // The ids of a list reply of `code`: a count at 38, then the ids from 46, each `width` (2 or
    // 4) bytes; nothing when the count exceeds `maxCount` or its ids did not all arrive.
    static std::optional<std::vector<uint32_t>> IdList(const uint8_t* message, std::size_t length, int16_t code,
                                                       std::size_t width, int maxCount);

    // The text of an error reply: the 128 characters from offset 50 (as many as arrived, up to a
    // zero byte), cut after the last '.' when `cut` (empty when it holds none).
    static QString ErrorText(const uint8_t* message, std::size_t length, bool cut = true);

    // Posts a request to the market's interactive window; false when nothing was posted.
    static bool Post(int market, const std::vector<uint8_t>& request);

    // A limit in hundredths shown in lakhs: "%10.2f" of value / 10,000,000, trimmed on the left.
    static QString FormatLakhs(double value);
    // A set limit: "Unlimited" for -1.0, else as FormatLakhs.
    static QString FormatSetLimit(double value);
    // A used limit: empty for -1.0, else as FormatLakhs.
    static QString FormatUsedLimit(double value);
    // The value a user typed in lakhs, or a shown set limit ("Unlimited" in any case: -1.0).
    static double FromShownSetLimit(const QString& text);

    // The texts of the limits pages' status line.
    static QString SendingText() { return QStringLiteral("Sending Message To Host - Please wait."); }
    static QString ModifiedText() { return QStringLiteral("Modify Successful"); }
    // A printed column: the text padded with blanks to `width`; a set limit prints "UL" for
    // unlimited.
    static QString PrintColumn(const QString& text, int width, bool setLimit = false);
};
