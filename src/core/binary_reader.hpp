// Reads the engine's binary data files from bytes in memory: big-endian
// integers, strings with a one-byte length, every field read whole or not at
// all. Each format has one fixed message; any malformation (a field cut short, a
// count the remaining bytes cannot back, a value the reader refuses) raises
// file_format_error with it, so the object being loaded is abandoned whole.
//
// The reader only borrows the bytes; they must outlive it. One reader belongs to
// one thread.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "core/exception.hpp"

namespace Orvanel {

class binary_reader {
public:
    binary_reader(std::string_view bytes, std::string message) : bytes_(bytes), message_(std::move(message)) {}

    std::uint8_t u8() { return static_cast<std::uint8_t>(take(1)[0]); }
    std::uint16_t u16() { return static_cast<std::uint16_t>(big_endian(take(2), 2)); }
    std::uint32_t u32() { return static_cast<std::uint32_t>(big_endian(take(4), 4)); }
    std::int8_t i8() { return static_cast<std::int8_t>(u8()); }
    std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    float f32() {
        const std::uint32_t bits = u32();
        float f;
        static_assert(sizeof f == sizeof bits);
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }

    // A one-byte length followed by that many bytes (not checked as UTF-8).
    std::string str() {
        const std::size_t n = u8();
        return std::string(take(n));
    }

    // The next n bytes, borrowed from the buffer.
    std::string_view raw(std::size_t n) { return take(n); }

    // A byte when one is left, nothing at the end: for optional trailing fields.
    std::optional<std::uint8_t> optional_u8() {
        if (at_end()) return std::nullopt;
        return u8();
    }

    // Refuses a count of records needing at least min_bytes_each bytes apiece
    // that the rest of the data cannot hold. Call it before reserving or
    // allocating anything from a count read from the file.
    void check_count(std::uint64_t count, std::size_t min_bytes_each) const {
        if (min_bytes_each == 0) min_bytes_each = 1;
        if (count > remaining() / min_bytes_each) fail();
    }

    bool at_end() const { return pos_ == bytes_.size(); }
    std::size_t remaining() const { return bytes_.size() - pos_; }
    std::size_t offset() const { return pos_; }
    const std::string& message() const { return message_; }

    // Raises the format's error.
    [[noreturn]] void fail() const { throw file_format_error(message_); }

private:
    std::string_view take(std::size_t n) {
        if (n > remaining()) fail();
        const auto field = bytes_.substr(pos_, n);
        pos_ += n;
        return field;
    }

    static std::uint32_t big_endian(std::string_view field, std::size_t n) {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < n; ++i) v = (v << 8) | static_cast<std::uint8_t>(field[i]);
        return v;
    }

    std::string_view bytes_;
    std::size_t pos_ = 0;
    std::string message_;
};

}  // namespace Orvanel
