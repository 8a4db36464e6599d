// Binary and number values of the registry wrapper, kept as text in the settings store.
#include "SettingsTestSupport.h"

#include "settings/CRegistry.h"

#include <cstring>

namespace kzt_registry_values_test {

using kz::Settings;

namespace {
// Key that SetUp creates and leaves open in reg, so every write through reg in these tests lands
// under it.
const QString kValuesKey = QStringLiteral("SOFTWARE\\ORMIX\\KOVAZORA-DSK\\User Settings\\7");

// Fixture whose reg wrapper is already open on kValuesKey when a test body starts.
class RegistryValuesTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        // The final 1 asks for the key to be made if absent; passing 0, as the reload below does,
        // only opens a key that already exists. Success answers 1.
        ASSERT_EQ(reg.CreateKeyPath(HKEY_CURRENT_USER, kValuesKey, QString(), 1), 1);
    }
    CRegistry reg;
};
} // namespace

TEST_F(RegistryValuesTest, BinaryValueRoundTripsAndSurvivesAReload)
{
    // Zero bytes at the start, inside and at the end, so a copy that stopped at the first zero
    // would fail both the length and the memcmp check.
    const unsigned char bytes[] = {0x00, 0x0A, 0xFF, 0x41, 0x00};
    ASSERT_EQ(reg.WriteBinary(QStringLiteral("Blob"), bytes, sizeof bytes), 1);
    // Binary data is kept as text: a "hex:" prefix, then two lowercase hex digits per byte,
    // comma-separated.
    EXPECT_EQ(Settings::readValue(kValuesKey, QStringLiteral("Blob")), QStringLiteral("hex:00,0a,ff,41,00"));

    // A second wrapper, opened without the create flag, reads back what reg stored, so the bytes
    // come from the store rather than from state held in reg.
    CRegistry again;
    ASSERT_EQ(again.CreateKeyPath(HKEY_CURRENT_USER, kValuesKey, QString(), 0), 1);
    unsigned char out[8] = {};
    // size is in and out: the buffer's capacity on entry and the stored length on return.
    unsigned long size = sizeof out;
    ASSERT_EQ(again.QueryBinary(QStringLiteral("Blob"), out, &size), 1);
    EXPECT_EQ(size, sizeof bytes);
    EXPECT_EQ(std::memcmp(out, bytes, sizeof bytes), 0) << "zero bytes inside the value are kept";

    // A null pointer with length 0 is accepted and stores an empty value, which reads back with
    // size 0.
    ASSERT_EQ(reg.WriteBinary(QStringLiteral("Empty"), nullptr, 0), 1);
    size = sizeof out;
    EXPECT_EQ(reg.QueryBinary(QStringLiteral("Empty"), out, &size), 1);
    EXPECT_EQ(size, 0u);
}

TEST_F(RegistryValuesTest, BinaryReadNeverWritesBeyondTheBuffer)
{
    const unsigned char bytes[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(reg.WriteBinary(QStringLiteral("Blob"), bytes, sizeof bytes), 1);
    unsigned char out[8];
    std::memset(out, 0xEE, sizeof out);
    // A capacity of 4 is below the 6 bytes stored.
    unsigned long size = 4;
    // Too small a buffer fails with 0, puts the needed length in size and copies nothing, so the
    // 0xEE fill survives.
    EXPECT_EQ(reg.QueryBinary(QStringLiteral("Blob"), out, &size), 0);
    EXPECT_EQ(size, 6u) << "the length the value needs";
    EXPECT_EQ(out[0], 0xEE) << "nothing copied";
    size = sizeof out;
    // A null buffer, a null size pointer, a missing value and a non-zero length with no data each
    // answer 0.
    EXPECT_EQ(reg.QueryBinary(QStringLiteral("Blob"), nullptr, &size), 0);
    EXPECT_EQ(reg.QueryBinary(QStringLiteral("Blob"), out, nullptr), 0);
    EXPECT_EQ(reg.QueryBinary(QStringLiteral("Missing"), out, &size), 0);
    EXPECT_EQ(reg.WriteBinary(QStringLiteral("Bad"), nullptr, 3), 0);
}

TEST_F(RegistryValuesTest, BinaryReadOfOtherValuesGivesTheirBytes)
{
    // A string read as binary gives its characters plus a terminating zero, so "AB" gives 3 bytes;
    // a dword gives 4 bytes, low byte first, so 0x01020304 starts with 0x04 and ends with 0x01.
    ASSERT_EQ(reg.WriteString(QStringLiteral("Text"), QStringLiteral("AB")), 1);
    ASSERT_EQ(reg.WriteDword(QStringLiteral("Number"), 0x01020304), 1);
    unsigned char out[8] = {};
    unsigned long size = sizeof out;
    ASSERT_EQ(reg.QueryBinary(QStringLiteral("Text"), out, &size), 1);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(std::memcmp(out, "AB", 3), 0);
    size = sizeof out;
    ASSERT_EQ(reg.QueryBinary(QStringLiteral("Number"), out, &size), 1);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(out[0], 0x04);
    EXPECT_EQ(out[3], 0x01);
    // A malformed stored value reads as its text, never as half-parsed bytes.
    ASSERT_TRUE(Settings::writeValue(kValuesKey, QStringLiteral("Odd"), QStringLiteral("hex:0g")));
    size = sizeof out;
    ASSERT_EQ(reg.QueryBinary(QStringLiteral("Odd"), out, &size), 1);
    // "hex:0g" has 6 characters, and 7 is those plus the terminating zero: "0g" is no hex byte, so
    // the whole value comes back as a string.
    EXPECT_EQ(size, 7u);
}

TEST_F(RegistryValuesTest, DwordDefaultIsStoredUnlessItIsTheMarker)
{
    // 4000000000 is 0xEE6B2800. It is above the signed 32-bit range but fits in 32 bits, and it is
    // stored as eight lowercase hex digits after "dword:".
    ASSERT_EQ(reg.WriteDword(QStringLiteral("Count"), 4000000000ul), 1);
    EXPECT_EQ(Settings::readValue(kValuesKey, QStringLiteral("Count")), QStringLiteral("dword:ee6b2800"));
    EXPECT_EQ(reg.ReadDword(QStringLiteral("Count"), 5), 4000000000ul);

    // A missing value answers the default and stores it, here 12 as "dword:0000000c", so the next
    // read with a different default still gets 12.
    EXPECT_EQ(reg.ReadDword(QStringLiteral("Fresh"), 12), 12ul);
    EXPECT_EQ(Settings::readValue(kValuesKey, QStringLiteral("Fresh")), QStringLiteral("dword:0000000c"));
    EXPECT_EQ(reg.ReadDword(QStringLiteral("Fresh"), 99), 12ul) << "the stored default is read back";

    // With kNoDwordDefault as the default, that marker is answered but nothing is written.
    EXPECT_EQ(reg.ReadDword(QStringLiteral("Marker"), CRegistry::kNoDwordDefault), CRegistry::kNoDwordDefault);
    EXPECT_FALSE(Settings::valueExists(kValuesKey, QStringLiteral("Marker")));

    // A text value is no number: the default answers and replaces it.
    ASSERT_EQ(reg.WriteString(QStringLiteral("Text"), QStringLiteral("17")), 1);
    // The text "17" is not taken as a number: the default 3 is answered and overwrites it, so the
    // next read, with default 4, gives 3.
    EXPECT_EQ(reg.ReadDword(QStringLiteral("Text"), 3), 3ul);
    EXPECT_EQ(reg.ReadDword(QStringLiteral("Text"), 4), 3ul);
}

TEST_F(RegistryValuesTest, ClosedWrapperReadsDefaultsAndWritesNothing)
{
    // Never opened: both writes answer 0, ReadDword answers its default and QueryBinary answers 0.
    CRegistry closed;
    EXPECT_EQ(closed.WriteDword(QStringLiteral("X"), 1), 0);
    const unsigned char b = 1;
    EXPECT_EQ(closed.WriteBinary(QStringLiteral("X"), &b, 1), 0);
    EXPECT_EQ(closed.ReadDword(QStringLiteral("X"), 8), 8ul);
    unsigned char out[4];
    unsigned long size = sizeof out;
    EXPECT_EQ(closed.QueryBinary(QStringLiteral("X"), out, &size), 0);
}

} // namespace kzt_registry_values_test
