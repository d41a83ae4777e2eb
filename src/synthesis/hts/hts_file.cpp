/*
 * Gives the model core one read interface over two backings: a stdio file opened in binary mode,
 * and a byte string with a 64-bit read position. Each function switches on the object's type,
 * handing the file branch to stdio and bounds-checking the memory branch against the data's size.
 * HTS_fopen_from_fp copies a block from either kind into a new memory object. The token and line
 * readers use only HTS_fgetc and HTS_feof, so they work the same on both.
 */
#include "synthesis/hts/hts_file.hpp"

#include "synthesis/hts/hts_error.hpp"

#include <algorithm>
#include <cstring>

namespace Orvanel {

HTS_File::~HTS_File() {
    // The object owns its handle, so destroying it, HTS_fclose included, closes the file.
    if (fp) std::fclose(fp);
}

HTS_File_ptr HTS_fopen(const std::string& path) {
    std::FILE* fp = std::fopen(path.c_str(), "rb");
    if (!fp) {
        HTS_error(0, "HTS_fopen: Cannot open %s.\n", path.c_str());
        return nullptr;
    }
    auto f = std::make_unique<HTS_File>();
    f->type = HTS_File::file;
    f->fp = fp;
    return f;
}

HTS_File_ptr HTS_fopen_from_fp(HTS_File* f, std::uint64_t n) {
    if (!f || n == 0) return nullptr;
    auto block = std::make_unique<HTS_File>();
    if (f->type == HTS_File::memory) {
        // Written as n > size - position so a huge n cannot overflow a sum; e.g. 10 bytes at
        // position 4 admit n up to 6.
        if (f->position > f->data.size() || n > f->data.size() - f->position) return nullptr;
        block->data.assign(f->data, f->position, n);
        f->position += n;
    } else {
        // Read in pieces so that a range far beyond the file allocates nothing large.
        constexpr std::size_t piece = 1 << 16;
        while (block->data.size() < n) {
            const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(piece, n - block->data.size()));
            const std::size_t old = block->data.size();
            block->data.resize(old + want);
            const std::size_t got = std::fread(block->data.data() + old, 1, want, f->fp);
            if (got != want) return nullptr;
        }
    }
    return block;
}

HTS_File_ptr HTS_fopen_from_data(std::string_view data) {
    auto f = std::make_unique<HTS_File>();
    f->data.assign(data);
    return f;
}

// The pointer is taken by value and destroyed on return, which closes a file-backed object.
void HTS_fclose(HTS_File_ptr) {}

int HTS_fgetc(HTS_File* f) {
    if (!f) return -1;
    if (f->type == HTS_File::file) return std::fgetc(f->fp);
    if (f->position >= f->data.size()) return -1;
    // Cast through unsigned char so byte 0xFF reads as 255 and never as the -1 end value.
    return static_cast<unsigned char>(f->data[f->position++]);
}

bool HTS_feof(HTS_File* f) {
    if (!f) return true;
    if (f->type == HTS_File::file) return std::feof(f->fp) != 0;
    return f->position >= f->data.size();
}

std::size_t HTS_fread(void* buffer, std::size_t size, std::size_t count, HTS_File* f) {
    if (!f || size == 0 || count == 0) return 0;
    if (f->type == HTS_File::file) return std::fread(buffer, size, count, f->fp);
    if (f->position >= f->data.size()) return 0;
    const std::uint64_t left = f->data.size() - f->position;
    // Guards size * count against overflow before taking the smaller of it and the bytes left.
    const std::uint64_t wanted = count > UINT64_MAX / size ? UINT64_MAX : std::uint64_t(size) * count;
    const std::size_t n = static_cast<std::size_t>(std::min(left, wanted));
    std::memcpy(buffer, f->data.data() + f->position, n);
    f->position += n;
    // The position moves by every byte copied, a trailing partial item included; e.g. 10 bytes
    // left, size 4, count 3 copies 10 bytes and returns 2.
    return n / size;
}

bool HTS_fseek(HTS_File* f, std::int64_t offset, HTS_seek whence) {
    if (!f) return false;
    if (f->type == HTS_File::file)
        return fseeko(f->fp, static_cast<off_t>(offset), whence == HTS_seek::set ? SEEK_SET : SEEK_CUR) == 0;
    const std::int64_t base = whence == HTS_seek::set ? 0 : static_cast<std::int64_t>(f->position);
    // A seek before the start fails and keeps the position; one past the end is accepted and then
    // reads as end of file.
    if (offset < 0 && -offset > base) return false;
    f->position = static_cast<std::uint64_t>(base + offset);
    return true;
}

std::uint64_t HTS_ftell(HTS_File* f) {
    if (!f) return 0;
    if (f->type == HTS_File::file) {
        const off_t p = ftello(f->fp);
        // A stdio error reads as position 0.
        return p < 0 ? 0 : static_cast<std::uint64_t>(p);
    }
    return f->position;
}

bool HTS_get_token_from_fp(HTS_File* f, std::string& buffer) {
    buffer.clear();
    if (!f || HTS_feof(f)) return false;
    int c = HTS_fgetc(f);
    // A carriage return is not a blank here, so it becomes part of the token.
    while (c == ' ' || c == '\n' || c == '\t') {
        if (HTS_feof(f)) return false;
        c = HTS_fgetc(f);
        if (c < 0) return false;
    }
    if (c < 0) return false;
    // The byte that ends the token is consumed, so the next call starts after it.
    while (c >= 0 && c != ' ' && c != '\n' && c != '\t') {
        buffer.push_back(static_cast<char>(c));
        c = HTS_fgetc(f);
    }
    return true;
}

bool HTS_get_line_from_fp(HTS_File* f, std::string& buffer) {
    buffer.clear();
    if (!f || HTS_feof(f)) return false;
    // Line feeds before the text are skipped, so an empty line is never returned; reaching the end
    // there gives false.
    int c = HTS_fgetc(f);
    while (c == '\n') c = HTS_fgetc(f);
    if (c < 0) return false;
    while (c >= 0 && c != '\n') {
        buffer.push_back(static_cast<char>(c));
        c = HTS_fgetc(f);
    }
    return true;
}

}  // namespace Orvanel
