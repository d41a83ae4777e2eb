// File objects of the model core: an open file read in binary mode, or an
// in-memory block (copied out of another file object, or made from a byte
// buffer). The voice file's header is read from the file and every data block
// is copied into memory and parsed from there. Positions are 64-bit, so files
// of any size are read whole.
//
// Thread safety: a file object is used by one thread at a time; the functions
// keep no shared state.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace Orvanel {

struct HTS_File {
    enum kind : std::uint8_t { file = 0, memory = 1 };
    kind type = memory;
    std::FILE* fp = nullptr;  // type file
    std::string data;         // type memory
    std::uint64_t position = 0;

    HTS_File() = default;
    HTS_File(const HTS_File&) = delete;
    HTS_File& operator=(const HTS_File&) = delete;
    ~HTS_File();
};

using HTS_File_ptr = std::unique_ptr<HTS_File>;

// Opens path (UTF-8) for binary reading; warns "HTS_fopen: Cannot open %s." and
// gives none when it cannot.
HTS_File_ptr HTS_fopen(const std::string& path);
// A new in-memory file object holding the n bytes at f's position; none when f
// is none, n is 0 or fewer than n bytes are left (f's position is then unchanged).
HTS_File_ptr HTS_fopen_from_fp(HTS_File* f, std::uint64_t n);
// An in-memory file object over a copy of data.
HTS_File_ptr HTS_fopen_from_data(std::string_view data);
void HTS_fclose(HTS_File_ptr f);

// The next byte 0..255, or -1 at the end (and for no file object).
int HTS_fgetc(HTS_File* f);
bool HTS_feof(HTS_File* f);
// Reads up to size * count bytes; returns the whole items read.
std::size_t HTS_fread(void* buffer, std::size_t size, std::size_t count, HTS_File* f);
enum class HTS_seek { set, current };
bool HTS_fseek(HTS_File* f, std::int64_t offset, HTS_seek whence);
std::uint64_t HTS_ftell(HTS_File* f);

// Whitespace-separated token (space, tab, line feed); false at the end.
bool HTS_get_token_from_fp(HTS_File* f, std::string& buffer);
// The next non-empty line without its line feed; spaces, tabs and carriage
// returns are part of the line. False at the end.
bool HTS_get_line_from_fp(HTS_File* f, std::string& buffer);

}  // namespace Orvanel
