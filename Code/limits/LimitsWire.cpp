/*
 * Builds limits requests and reads host replies, checking lengths first, and converts limits
 * between the hundredths the host uses and the lakhs users see. Header readers give 0 for a
 * message shorter than the header, and the list reader checks the count and the byte span before
 * indexing. Requests are posted to the market's interactive window; a market other than 0 or 1 is
 * refused.
 */
#include "limits/LimitsWire.h"
#include "core/HostTextRefusals.h"

#include "core/ByteReader.h"
#include "core/ByteWriter.h"
#include "hostcomm/HostMessage.h"
#include "session/CAppSession.h"
#include "session/CUtility.h"

#include <cstdlib>
#include <cstring>

std::vector<uint8_t> LimitsWire::MakeRequest(int16_t code, int length, const char* alpha)
{
    // Every byte starts at zero, so any field a caller does not write goes out as zeros.
    std::vector<uint8_t> request(static_cast<std::size_t>(length), 0);
    request[hostmsg::kOffAlpha] = static_cast<uint8_t>(alpha[0]);
    request[hostmsg::kOffAlpha + 1] = static_cast<uint8_t>(alpha[1]);
    hostmsg::SetTransactionCode(request.data(), code);
    hostmsg::SetMessageLength(request.data(), static_cast<int16_t>(length));
    return request;
}

std::vector<uint8_t> LimitsWire::UserListRequest(int16_t code, int length, int market)
{
    // The caller's length must reach offset 46, because the branch is a two-byte field written at
    // 44; the user helper's layout passes exactly 46.
    std::vector<uint8_t> r = MakeRequest(code, length);
    PutMemberId(r.data() + 38, OwnMemberId(market).c_str(), true);
    const CMarketSession& s = gApp.m_MarketSession[market];
    hostmsg::ByteWriter(r).I16(44, s.m_nUserType == 5 ? s.m_nBranchId : 0);
    return r;
}

void LimitsWire::PutMemberId(uint8_t* at, const char* id, bool blankPadded)
{
    // All five bytes are padded first, then copying stops at the first zero byte of id; a null id
    // leaves pure padding. For example, "AB" blank-padded gives "AB" followed by three blanks.
    std::memset(at, blankPadded ? ' ' : 0, 5);
    for (int i = 0; i < 5 && id && id[i] != '\0'; ++i)
        at[i] = static_cast<uint8_t>(id[i]);
}

std::string LimitsWire::OwnMemberId(int market)
{
    // Any other market number gives an empty id.
    if (market != 0 && market != 1)
        return {};
    const char* id = gApp.m_MarketSession[market].m_szBrokerId;
    // strnlen stops at five, so an id field with no terminating zero is not read past its fifth
    // byte.
    return std::string(id, strnlen(id, 5));
}

bool LimitsWire::IsOwnMemberId(const uint8_t* at, int market)
{
    uint8_t own[5];
    // The comparison uses the zero-padded form, so an id in the message that is padded with blanks
    // does not match.
    PutMemberId(own, OwnMemberId(market).c_str(), false);
    return std::memcmp(at, own, 5) == 0;
}

int16_t LimitsWire::CodeOf(const uint8_t* message, std::size_t length)
{
    // A null message, or one shorter than the header, gives 0 without touching the header.
    return message && length >= std::size_t(hostmsg::kHeaderSize) ? hostmsg::GetTransactionCode(message) : 0;
}

int16_t LimitsWire::ErrorOf(const uint8_t* message, std::size_t length)
{
    return message && length >= std::size_t(hostmsg::kHeaderSize) ? hostmsg::GetErrorCode(message) : 0;
}

bool LimitsWire::Is(const uint8_t* message, std::size_t length, int16_t code, std::size_t minLength)
{
    // The code is compared first; a message too short for a header already yields code 0 and fails
    // here.
    return CodeOf(message, length) == code && length >= minLength;
}

std::optional<std::vector<uint32_t>> LimitsWire::IdList(const uint8_t* message, std::size_t length, int16_t code,
                                                        std::size_t width, int maxCount)
{
    // At least 40 bytes are required so that the two-byte count at 38 can be read.
    if (!Is(message, length, code, 40))
        return std::nullopt;
    hostmsg::ByteReader r(message, length);
    const uint16_t count = r.U16(38);
    // For example, a count of 3 with width 4 needs bytes 46 to 57 to be present; a count above
    // maxCount fails before any id is read.
    if (count > maxCount || !r.Has(46, std::size_t(count) * width))
        return std::nullopt;
    std::vector<uint32_t> ids;
    for (uint16_t i = 0; i < count; ++i) {
        const std::size_t at = 46 + width * i;
        // Any width other than 2 is read as four bytes.
        ids.push_back(width == 2 ? r.U16(at) : r.U32(at));
    }
    return ids;
}

QString LimitsWire::ErrorText(const uint8_t* message, std::size_t length, bool cut)
{
    constexpr std::size_t kAt = 50, kWidth = 128;
    // A message that ends at or before offset 50 carries no text and gives an empty string.
    if (!message || length <= kAt)
        return {};
    std::string s = hosttext::ReplyText(message, length, kAt, kWidth,
                                        "limits reply " + std::to_string(hostmsg::GetTransactionCode(message)) +
                                            " error text");
    // For example, "Limit exceeded. Retry" is cut to "Limit exceeded.".
    if (cut) {
        const std::size_t dot = s.rfind('.');
        s = dot == std::string::npos ? std::string() : s.substr(0, dot + 1);
    }
    return QString::fromLatin1(s.c_str());
}

bool LimitsWire::Post(int market, const std::vector<uint8_t>& request)
{
    if (market != 0 && market != 1)
        return false;
    // Market 0 uses the CM interactive window and market 1 the ZORA one; with no window handle,
    // nothing is posted and the result is false.
    const TASK_INFO net =
        gApp.GetNetworkWindow(market == 0 ? NetworkWindowSlot::InteractiveCM : NetworkWindowSlot::InteractiveZORA);
    if (!net.hWnd)
        return false;
    return gApp.m_Utility.PostBlockToWindow(net.hWnd, static_cast<u16>(WM_HOST_REQUEST), 0, request.data(),
                                            static_cast<i16>(request.size()))
           != 0;
}

QString LimitsWire::FormatLakhs(double value)
{
    // For example, 125,000,000 hundredths print as "12.50"; the trim drops the leading blanks of
    // the ten-wide field.
    return QString::asprintf("%10.2f", value / kPerLakh).trimmed();
}

QString LimitsWire::FormatSetLimit(double value)
{
    // Only exactly -1.0 counts as unlimited; any other value, negative ones included, is formatted
    // as lakhs.
    return value == kUnlimited ? QStringLiteral("Unlimited") : FormatLakhs(value);
}

QString LimitsWire::FormatUsedLimit(double value)
{
    return value == kUnlimited ? QString() : FormatLakhs(value);
}

double LimitsWire::FromShownSetLimit(const QString& text)
{
    if (text.trimmed().compare(QStringLiteral("Unlimited"), Qt::CaseInsensitive) == 0)
        return kUnlimited;
    // atof gives 0.0 for text it cannot read, so such text becomes a zero limit; "2.5" becomes
    // 25,000,000.
    return std::atof(text.toLatin1().constData()) * kPerLakh;
}

QString LimitsWire::PrintColumn(const QString& text, int width, bool setLimit)
{
    // Only the exact text "Unlimited" is shortened, and leftJustified pads without cutting, so a
    // text longer than width is printed whole.
    const QString t = setLimit && text == QLatin1String("Unlimited") ? QStringLiteral("UL") : text;
    return t.leftJustified(width, ' ');
}
