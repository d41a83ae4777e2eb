// Builds binary fixtures the way the engine's data files store them: big-endian
// integers and strings prefixed by a one-byte length.
#pragma once

#include <cstdint>
#include <string>

namespace Orvanel::test {

class byte_writer {
public:
    byte_writer& u8(std::uint8_t v) {
        bytes_.push_back(static_cast<char>(v));
        return *this;
    }
    byte_writer& u16(std::uint16_t v) { return u8(static_cast<std::uint8_t>(v >> 8)).u8(static_cast<std::uint8_t>(v)); }
    byte_writer& u32(std::uint32_t v) {
        return u16(static_cast<std::uint16_t>(v >> 16)).u16(static_cast<std::uint16_t>(v));
    }
    byte_writer& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
    byte_writer& f32(float v) {
        std::uint32_t bits;
        static_assert(sizeof bits == sizeof v);
        __builtin_memcpy(&bits, &v, sizeof bits);
        return u32(bits);
    }
    // A string with a one-byte length in front; longer texts are cut at 255 bytes
    // only when the caller asks for a malformed file with raw().
    byte_writer& str(const std::string& s) {
        u8(static_cast<std::uint8_t>(s.size()));
        bytes_ += s;
        return *this;
    }
    byte_writer& raw(const std::string& s) {
        bytes_ += s;
        return *this;
    }
    // Drops the last n bytes, for files cut off in the middle of a field.
    byte_writer& truncate(std::size_t n) {
        bytes_.resize(n > bytes_.size() ? 0 : bytes_.size() - n);
        return *this;
    }

    std::size_t size() const { return bytes_.size(); }
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

}  // namespace Orvanel::test
