/*
 * Tests binary_reader over bytes built with test::byte_writer. Fields are read back big-endian in
 * the order written, and strings carry a length prefix before their bytes. Every read past the
 * data, and every count that the remaining bytes cannot back, throws file_format_error carrying
 * the message given to the constructor.
 */
#include "core/binary_reader.hpp"

#include <functional>

#include <gtest/gtest.h>

#include "support/byte_writer.hpp"

namespace Orvanel {
namespace {

const std::string message = "Incorrect format of the test file";

TEST(BinaryReader, ReadsBigEndianFieldsAndStrings) {
    test::byte_writer w;
    // The trailing 0x80 and 0x8000 are read back as i8 and i16 to check sign extension: -128 and
    // -32768.
    w.u8(0xfe).u16(0x1234).u32(0xdeadbeef).i32(-2).f32(1.5f).str("héllo").str("").u8(0x80).u16(0x8000).raw("xyz");
    binary_reader r(w.bytes(), message);
    EXPECT_EQ(r.u8(), 0xfe);
    EXPECT_EQ(r.u16(), 0x1234);
    EXPECT_EQ(r.u32(), 0xdeadbeefu);
    EXPECT_EQ(r.i32(), -2);
    EXPECT_EQ(r.f32(), 1.5f);
    EXPECT_EQ(r.str(), "héllo");
    EXPECT_EQ(r.str(), "");
    EXPECT_EQ(r.i8(), -128);
    EXPECT_EQ(r.i16(), -32768);
    EXPECT_EQ(r.remaining(), 3u);
    EXPECT_EQ(r.raw(2), "xy");
    // optional_u8 yields the byte while one remains and nullopt at the end instead of throwing.
    EXPECT_EQ(r.optional_u8(), std::optional<std::uint8_t>('z'));
    EXPECT_TRUE(r.at_end());
    EXPECT_EQ(r.optional_u8(), std::nullopt);
}

TEST(BinaryReader, ShortFieldsAndUnbackedCountsFailWithTheFormatMessage) {
    struct row {
        std::string bytes;
        std::function<void(binary_reader&)> read;
        const char* what;
    };
    // check_count(count, size) fails when count times size exceeds what is left: 3 × 3 = 9 against
    // 8 bytes, a huge count whose product would overflow, and 3 × 1 against the 2 bytes left after
    // one read.
    const row rows[] = {
        {"", [](binary_reader& r) { r.u8(); }, "u8 at the end"},
        {"\x01", [](binary_reader& r) { r.u16(); }, "u16 cut"},
        {"\x01\x02\x03", [](binary_reader& r) { r.u32(); }, "u32 cut"},
        {"\x03" "ab", [](binary_reader& r) { r.str(); }, "string cut"},
        {"", [](binary_reader& r) { r.str(); }, "string length missing"},
        {"ab", [](binary_reader& r) { r.raw(3); }, "raw cut"},
        {"abcdefgh", [](binary_reader& r) { r.check_count(3, 3); }, "count over the rest"},
        {"abc", [](binary_reader& r) { r.check_count(0xffffffffffffffffull, 1); }, "huge count"},
        {"abc", [](binary_reader& r) { r.u8(); r.check_count(3, 1); }, "count after a read"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        binary_reader r(row.bytes, message);
        try {
            row.read(r);
            ADD_FAILURE() << "no error";
        } catch (const file_format_error& e) {
            EXPECT_EQ(e.what(), message);
        }
    }
    // 2 × 4 = 8 fits exactly and 8 × 0 = 0 always fits; check_count consumes nothing, so 8 bytes
    // remain.
    binary_reader fits("abcdefgh", message);
    EXPECT_NO_THROW(fits.check_count(2, 4));
    EXPECT_NO_THROW(fits.check_count(8, 0));
    EXPECT_EQ(fits.remaining(), 8u);
}

}  // namespace
}  // namespace Orvanel
