// The limits requests byte for byte, and the replies the helpers agree to read.
#include "LimitsFixture.h"

#include "limits/CBranchLimitsHelperCM.h"
#include "limits/CBranchLimitsHelperZORA.h"
#include "limits/COrdLimMessages.h"
#include "limits/CUserLimitsHelperCM.h"
#include "limits/CUserLimitsHelperZORA.h"
#include "limits/LimitsWire.h"

namespace {

using namespace limitstest;

// Uses only the fixture's logged-on sessions; no page or host is built.
class LimitsMessages : public LimitsFixture
{
};

// The header every request starts with: alpha, code and length in processor order.
void ExpectHeader(const Bytes& r, int16_t code, int length, const char* alpha = "  ")
{
    // The length field must equal the vector's size, and bytes 0 to 5 and 10 to 11 must be zero.
    // The alpha at 6 defaults to two blanks, which upload requests replace with their own.
    ASSERT_EQ(r.size(), size_t(length));
    EXPECT_EQ(hostmsg::GetTransactionCode(r.data()), code);
    EXPECT_EQ(hostmsg::GetMessageLength(r.data()), length);
    EXPECT_EQ(Text(r, 6, 2), alpha);
    for (int i : {0, 1, 2, 3, 4, 5, 10, 11})
        EXPECT_EQ(r[size_t(i)], 0) << "header byte " << i;
}

void ExpectZero(const Bytes& r, size_t from, size_t to)
{
    // The range is half-open: from is checked and to is not.
    for (size_t i = from; i < to; ++i)
        EXPECT_EQ(r[i], 0) << "byte " << i;
}

TEST_F(LimitsMessages, BranchRequestsAreByteExact)
{
    CBranchLimitsHelperZORA h;
    const Bytes list = h.BuildListRequest();
    ExpectHeader(list, 5122, 44);
    // List requests pad the member id to five bytes with a blank. Query and set requests pad it
    // with a zero byte.
    EXPECT_EQ(Text(list, 38, 5), "AB12 ");
    EXPECT_EQ(list[43], 0);

    const Bytes query = h.BuildQuery(12);
    ExpectHeader(query, 5124, 102);
    EXPECT_EQ(Text(query, 38, 5), std::string("AB12\0", 5));
    ExpectZero(query, 43, 68);
    // The branch id is a 16-bit big-endian value at 68, with zeros on both sides of it.
    EXPECT_EQ(hostmsg::GetU16BE(query.data() + 68), 12);
    ExpectZero(query, 70, 102);

    std::memcpy(h.m_szBranchName, "NORTH", 6);
    h.m_nBranchId = 12;
    // The four limits go out as big-endian doubles at 70, 78, 86 and 94, in array order.
    const double limits[4] = {-1.0, 5.0e7, 2.55e8, -1.0};
    std::memcpy(h.m_dLimits, limits, sizeof limits);
    const Bytes set = h.BuildSet();
    ExpectHeader(set, 5716, 102);
    EXPECT_EQ(Text(set, 38, 5), std::string("AB12\0", 5));
    EXPECT_EQ(Text(set, 43, 6), std::string("NORTH\0", 6));
    EXPECT_EQ(hostmsg::GetU16BE(set.data() + 68), 12);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(F64At(set, 70 + 8 * size_t(i)), limits[i]);
    // Big-endian doubles: -1.0 is BF F0 00 ...
    EXPECT_EQ(set[70], 0xBF);
    EXPECT_EQ(set[71], 0xF0);

    LIMITS_UPLOAD_RECORD rec;
    std::memcpy(rec.szMemberId, "AB12", 4);
    rec.nBranchId = 12;
    rec.dBuyLimit = -1.0;
    rec.dSellLimit = 2.55e8;
    // An upload carries only buy and sell. Buy lands at 70 and sell at 86, while 78, 94 and the
    // branch name area stay zero. Its alpha is BB.
    const Bytes up = h.BuildUpload(rec);
    ExpectHeader(up, 5716, 102, "BB");
    EXPECT_EQ(Text(up, 38, 5), std::string("AB12\0", 5));
    ExpectZero(up, 43, 68);
    EXPECT_EQ(F64At(up, 70), -1.0);
    EXPECT_EQ(F64At(up, 78), 0.0);
    EXPECT_EQ(F64At(up, 86), 2.55e8);
    EXPECT_EQ(F64At(up, 94), 0.0);
}

TEST_F(LimitsMessages, UserRequestsAreByteExactAndABranchManagerNamesHisBranch)
{
    CUserLimitsHelperCM cm;
    ExpectHeader(cm.BuildListRequest(), 5126, 46);
    // A type 4 user asks with 0 at 44. After logging on again as type 5 on branch 9, the request
    // carries 9.
    EXPECT_EQ(hostmsg::GetU16BE(cm.BuildListRequest().data() + 44), 0) << "a corporate manager asks for all";
    LogOn(0, 5000, 5, 9);
    const Bytes list = cm.BuildListRequest();
    EXPECT_EQ(Text(list, 38, 5), "AB12 ");
    EXPECT_EQ(list[43], 0);
    EXPECT_EQ(hostmsg::GetU16BE(list.data() + 44), 9);

    const Bytes query = cm.BuildQuery(15);
    // The user id is a 32-bit big-endian value at 72 in a 140-byte request.
    ExpectHeader(query, 5128, 140);
    EXPECT_EQ(Text(query, 38, 5), std::string("AB12\0", 5));
    ExpectZero(query, 43, 72);
    EXPECT_EQ(hostmsg::GetU32BE(query.data() + 72), 15u);
    ExpectZero(query, 76, 140);

    CUserLimitsHelperZORA zora;
    LIMITS_UPLOAD_RECORD rec;
    std::memcpy(rec.szMemberId, "AB12", 4);
    rec.nBranchId = 7;
    rec.lUserId = 15;
    rec.dBuyLimit = 1.0e8;
    rec.dSellLimit = -1.0;
    const Bytes up = zora.BuildUpload(rec);
    // The ZORA user upload has alpha BU, puts the branch at 44 and the user at 72, and puts buy at
    // 92 and sell at 124. The other six doubles are zero.
    ExpectHeader(up, 5719, 140, "BU");
    EXPECT_EQ(hostmsg::GetU16BE(up.data() + 44), 7);
    ExpectZero(up, 46, 72);
    EXPECT_EQ(hostmsg::GetU32BE(up.data() + 72), 15u);
    EXPECT_EQ(F64At(up, 92), 1.0e8);
    EXPECT_EQ(F64At(up, 124), -1.0);
    for (size_t at : {76, 84, 100, 108, 116, 132})
        EXPECT_EQ(F64At(up, at), 0.0) << at;
}

TEST_F(LimitsMessages, OrderLimitsRequestsAreByteExact)
{
    const Bytes info = COrdLimMessages::BuildInfo(15);
    ExpectHeader(info, 5133, 48);
    EXPECT_EQ(Text(info, 38, 5), "AB12 ");
    EXPECT_EQ(hostmsg::GetU32BE(info.data() + 44), 15u);

    const Bytes set = COrdLimMessages::BuildSet(15, 500, 1.25e8);
    ExpectHeader(set, 5721, 66);
    EXPECT_EQ(Text(set, 38, 5), "AB12 ") << "Set pads the member id with blanks";
    // Quantity and value go as doubles at 48 and 56, and the last two bytes are zero.
    EXPECT_EQ(F64At(set, 48), 500.0);
    EXPECT_EQ(F64At(set, 56), 1.25e8);
    EXPECT_EQ(set[64], 0);
    EXPECT_EQ(set[65], 0);

    ORDER_LIMITS_LINE line;
    std::memcpy(line.szMemberId, "AB12", 4);
    line.lUserId = 15;
    line.dQuantity = -1.0;
    line.dValue = -1.0;
    const Bytes up = COrdLimMessages::BuildUpload(line);
    ExpectHeader(up, 5721, 66);
    EXPECT_EQ(Text(up, 38, 5), std::string("AB12\0", 5)) << "an upload pads it with zero bytes";
}

TEST_F(LimitsMessages, ARepliesOfAnotherLayoutOrMemberOrLengthIsNeverRead)
{
    // Each parser checks the code, the exact length and the member id before it reads anything. A
    // reply that fails any check gives 0, or no value from ParseLimits.
    CUserLimitsHelperZORA user;
    // The quantity limit set reply the routing also brings to the user page: 96 bytes.
    Bytes suoql = Reply(5731, 96);
    std::memcpy(suoql.data() + 38, "AB12", 4);
    // The member id matches, but a 5731 reply of 96 bytes is not a user limits reply, so it is not
    // read.
    EXPECT_EQ(user.ParseLimitsReply(suoql.data(), suoql.size()), 0);

    Bytes reply = Reply(5129, 140);
    std::memcpy(reply.data() + 38, "AB12", 4);
    hostmsg::PutU32BE(reply.data() + 72, 15);
    EXPECT_EQ(user.ParseLimitsReply(reply.data(), reply.size() - 1), 0) << "one byte short";
    EXPECT_EQ(user.ParseLimitsReply(reply.data(), reply.size()), 1);
    EXPECT_EQ(user.m_lUserId, 15u);
    reply[41] = 'X';
    EXPECT_EQ(user.ParseLimitsReply(reply.data(), reply.size()), 0) << "another member";

    CBranchLimitsHelperZORA branch;
    Bytes b = Reply(5125, 102);
    std::memcpy(b.data() + 38, "AB12", 4);
    EXPECT_EQ(branch.ParseLimitsReply(b.data(), b.size()), 1);
    b[39] = 'Z';
    EXPECT_EQ(branch.ParseLimitsReply(b.data(), b.size()), 0);
    Bytes other = Reply(5129, 140);
    std::memcpy(other.data() + 38, "AB12", 4);
    EXPECT_EQ(branch.ParseLimitsReply(other.data(), other.size()), 0) << "a user limits reply";

    EXPECT_FALSE(COrdLimMessages::ParseLimits(Reply(5733, 96).data(), 96).has_value());
    // 63 bytes fails and 64 passes, so ParseLimits requires exactly 64 bytes for code 5722.
    EXPECT_FALSE(COrdLimMessages::ParseLimits(Reply(5722, 63).data(), 63).has_value());
    EXPECT_TRUE(COrdLimMessages::ParseLimits(Reply(5722, 64).data(), 64).has_value());
}

TEST_F(LimitsMessages, ListsAreBoundedByTheirLimitAndByTheBytesReceived)
{
    CBranchLimitsHelperZORA branch;
    std::vector<uint32_t> out;
    struct Case { uint16_t count; size_t ids; int taken; };
    // A branch list is taken only when the announced count is below 100 and every id fits in the
    // bytes received. 99 is taken, 100 is refused, 5 announced with 4 present is refused, and 0
    // gives an empty list. out holds count ids when taken and is emptied otherwise.
    for (const Case c : {Case{3, 3, 1}, Case{99, 99, 1}, Case{100, 100, 0}, Case{5, 4, 0}, Case{0, 0, 1}}) {
        Bytes m = Reply(5123, int(46 + 2 * c.ids));
        hostmsg::PutU16BE(m.data() + 38, c.count);
        for (size_t i = 0; i < c.ids; ++i)
            hostmsg::PutU16BE(m.data() + 46 + 2 * i, uint16_t(i + 1));
        EXPECT_EQ(branch.ParseList(m.data(), m.size(), out), c.taken) << c.count << "/" << c.ids;
        EXPECT_EQ(out.size(), c.taken ? size_t(c.count) : 0u);
    }
    CUserLimitsHelperZORA user;
    Bytes m = Reply(5127, 46 + 4 * 2);
    hostmsg::PutU16BE(m.data() + 38, 3);
    EXPECT_EQ(user.ParseList(m.data(), m.size(), out), 0) << "three announced, two arrived";
    Bytes many = Reply(5127, 46 + 4 * 111);
    hostmsg::PutU16BE(many.data() + 38, 111);
    // The message is sized for 111 ids either way. ParseUserList refuses a count of 111 and
    // accepts 110.
    EXPECT_FALSE(COrdLimMessages::ParseUserList(many.data(), many.size()).has_value());
    hostmsg::PutU16BE(many.data() + 38, 110);
    EXPECT_TRUE(COrdLimMessages::ParseUserList(many.data(), many.size()).has_value());
}

TEST_F(LimitsMessages, ErrorTextIsCutAfterItsLastFullStop)
{
    const Bytes e = ErrorReply(5717, 16054, "Invalid branch. Try again");
    // The text at 50 is cut after its last full stop, and with no full stop it is empty. With 60
    // bytes received, only ten characters arrive and no full stop among them. At 40 bytes the text
    // area is never reached.
    EXPECT_EQ(LimitsWire::ErrorText(e.data(), e.size()), "Invalid branch.");
    const Bytes none = ErrorReply(5717, 16054, "no full stop");
    EXPECT_EQ(LimitsWire::ErrorText(none.data(), none.size()), "");
    // A short error reply gives what arrived and no more.
    EXPECT_EQ(LimitsWire::ErrorText(e.data(), 60), "");
    EXPECT_EQ(LimitsWire::ErrorText(e.data(), 40), "");
}

TEST_F(LimitsMessages, LimitsShowInLakhs)
{
    // A set limit of -1.0 shows Unlimited, but a used limit of -1.0 shows blank. FromShownSetLimit
    // maps UNLIMITED back to -1.0 and 25.50 back to 2.55e8.
    EXPECT_EQ(LimitsWire::FormatSetLimit(-1.0), "Unlimited");
    EXPECT_EQ(LimitsWire::FormatUsedLimit(-1.0), "");
    EXPECT_EQ(LimitsWire::FormatSetLimit(2.55e8), "25.50");
    EXPECT_EQ(LimitsWire::FromShownSetLimit("UNLIMITED"), -1.0);
    EXPECT_EQ(LimitsWire::FromShownSetLimit("25.50"), 2.55e8);
}

} // namespace
