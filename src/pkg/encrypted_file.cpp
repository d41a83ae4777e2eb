/*
 * Builds and reads the package client's encrypted local files. A key is parsed from hex, drawn at
 * random or loaded from the environment. cipher_context wraps one OpenSSL AES-128-CBC context:
 * each update appends to a growing output buffer, and finish returns everything produced.
 * encrypt_local_file puts the format byte and a fresh random vector before the ciphertext;
 * decrypt_local_file checks that header and feeds the rest to the cipher in 1024-byte steps.
 * write_encrypted_file writes the image to path + ".new" and syncs it before it replaces path, so
 * a failure before the replace leaves path untouched.
 */
#include "pkg/encrypted_file.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <optional>
#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include "core/exception.hpp"
#include "core/path.hpp"

namespace Orvanel::pkg {

namespace {

// Length of the CBC initialisation vector, one AES block; in every image it sits right after the
// format byte.
constexpr std::size_t vector_size = 16;
constexpr std::size_t initial_buffer_size = 8124;
// Headroom kept past the bytes about to be written: one CBC update or final step can produce up to
// one 16-byte block more than its input, and 32 covers that.
constexpr std::size_t buffer_slack = 32;
// The first byte of every image; decrypt_local_file refuses any other value with "File format
// error".
constexpr unsigned char format_byte = 0x00;

// Value of one hex digit in either case; -1 marks a non-digit so that from_hex can reject the
// whole key.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// RAND_bytes returns 1 only on success. Every call here asks for 16 bytes, so the int cast cannot
// truncate.
void random_bytes(unsigned char* out, std::size_t count) {
    if (RAND_bytes(out, static_cast<int>(count)) != 1) throw std::runtime_error("System error");
}

// Owns one descriptor and closes it when it leaves scope, so every early throw in write_synced
// still releases it.
class descriptor {
public:
    explicit descriptor(int fd) : fd_(fd) {}
    ~descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    descriptor(const descriptor&) = delete;
    descriptor& operator=(const descriptor&) = delete;
    int get() const { return fd_; }
    // Closes now; false when closing reported an error.
    bool close() {
        int fd = fd_;
        // fd_ is cleared before closing so that the destructor does not close the same number a
        // second time, even when this close fails.
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int fd_;
};

// Loops because write may accept only part of the data. An EINTR retry resends only what is left;
// any other error returns false and leaves the file partly written.
bool write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Writes content to a fresh file at temporary (mode given), synced; removes it
// and raises "File output error" when that fails after it was created.
void write_synced(const std::string& temporary, const std::string& content, mode_t mode) {
    // O_NOFOLLOW refuses a symbolic link at the ".new" name, and O_TRUNC drops whatever an earlier
    // failed attempt left there.
    descriptor out(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode));
    if (out.get() < 0) throw io::open_error(temporary);
    bool ok = write_all(out.get(), content.data(), content.size()) && ::fsync(out.get()) == 0;
    // Close always runs, even after a failed write, and its result counts too, because a close
    // error can be the first report of a failed write.
    ok = out.close() && ok;
    if (!ok) {
        ::unlink(temporary.c_str());
        throw std::runtime_error("File output error");
    }
}

}  // namespace

// Each pair of digits gives one byte, high digit first: "7f" gives 7*16+15 = 127. A wrong length
// and a non-digit fail with the same message, so the text never appears in an error.
local_file_key local_file_key::from_hex(const std::string& text) {
    if (text.size() != 2 * size) throw std::invalid_argument("Invalid local file key");
    local_file_key key;
    for (std::size_t i = 0; i < size; ++i) {
        int high = hex_value(text[2 * i]);
        int low = hex_value(text[2 * i + 1]);
        if (high < 0 || low < 0) throw std::invalid_argument("Invalid local file key");
        key.bytes_[i] = static_cast<unsigned char>(high * 16 + low);
    }
    return key;
}

local_file_key local_file_key::random() {
    local_file_key key;
    random_bytes(key.bytes_.data(), size);
    return key;
}

// The reverse of from_hex, in lowercase: byte 163 gives digits[10] = 'a' and digits[3] = '3', so
// "a3".
std::string local_file_key::to_hex() const {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * size);
    for (unsigned char b : bytes_) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// An unset variable and an empty one both fall back to the default; a set but malformed value
// throws instead of falling back.
local_file_key load_local_file_key() {
    if (const char* given = std::getenv(local_file_key_variable); given && *given)
        return local_file_key::from_hex(given);
    return local_file_key::from_hex(default_local_file_key);
}

void cipher_context::context_deleter::operator()(void* context) const noexcept {
    EVP_CIPHER_CTX_free(static_cast<EVP_CIPHER_CTX*>(context));
}

// The buffer starts at a fixed size and only grows. The last argument of EVP_CipherInit picks the
// direction, and padding stays at OpenSSL's PKCS#7 default.
cipher_context::cipher_context(const local_file_key& key, const unsigned char* vector, bool encrypt)
    : context_(EVP_CIPHER_CTX_new()), buffer_(initial_buffer_size) {
    if (!context_) throw std::bad_alloc();
    if (EVP_CipherInit(static_cast<EVP_CIPHER_CTX*>(context_.get()), EVP_aes_128_cbc(), key.data(), vector,
                       encrypt ? 1 : 0) != 1)
        throw std::runtime_error("System error");
}

cipher_context::~cipher_context() = default;

void cipher_context::update(const unsigned char* bytes, std::size_t count) {
    // The count must fit the int that EVP_CipherUpdate takes, with room left for the extra block
    // the output may add.
    if (count > static_cast<std::size_t>(INT32_MAX - 64)) throw std::runtime_error("Operation error");
    // Grows the buffer so that earlier output, this step's output and the slack all fit: produced_
    // 48 and count 1024 need at least 1104 bytes.
    if (buffer_.size() < produced_ + count + buffer_slack) buffer_.resize(produced_ + count + buffer_slack);
    int written = 0;
    // Output is appended at produced_, so the buffer holds the whole result in order; CBC may hold
    // back a partial block until the next update or finish.
    if (EVP_CipherUpdate(static_cast<EVP_CIPHER_CTX*>(context_.get()), buffer_.data() + produced_, &written, bytes,
                         static_cast<int>(count)) != 1)
        throw std::runtime_error("Operation error");
    produced_ += static_cast<std::size_t>(written);
}

std::string cipher_context::finish() {
    // The returned string copies exactly produced_ bytes, never the slack beyond them.
    if (buffer_.size() < produced_ + buffer_slack) buffer_.resize(produced_ + buffer_slack);
    int written = 0;
    if (EVP_CipherFinal_ex(static_cast<EVP_CIPHER_CTX*>(context_.get()), buffer_.data() + produced_, &written) != 1)
        throw std::runtime_error("Operation error");
    produced_ += static_cast<std::size_t>(written);
    return std::string(reinterpret_cast<const char*>(buffer_.data()), produced_);
}

std::string encrypt_local_file(const std::string& content, const local_file_key& key) {
    // Empty content is refused, so every image holds at least one encrypted block after its
    // header.
    if (content.empty()) throw std::runtime_error("Empty string");
    unsigned char vector[vector_size];
    random_bytes(vector, vector_size);
    cipher_context cipher(key, vector, true);
    cipher.update(reinterpret_cast<const unsigned char*>(content.data()), content.size());
    // Image layout: byte 0 is the format byte, bytes 1 to 16 the vector, and the ciphertext starts
    // at byte 17. With PKCS#7, 5 bytes of content give an image of 1+16+16 = 33 bytes.
    std::string image(1, static_cast<char>(format_byte));
    image.append(reinterpret_cast<const char*>(vector), vector_size);
    image += cipher.finish();
    return image;
}

std::string decrypt_local_file(const std::string& image, const local_file_key& key) {
    // The order of the checks picks the message: an empty image means read failed, a wrong first
    // byte means format error, a lone format byte means read failed, and 2 to 16 bytes mean format
    // error.
    if (image.empty()) throw std::runtime_error("File read failed");
    if (static_cast<unsigned char>(image[0]) != format_byte) throw std::runtime_error("File format error");
    if (image.size() == 1) throw std::runtime_error("File read failed");
    if (image.size() < 1 + vector_size) throw std::runtime_error("File format error");
    const auto* bytes = reinterpret_cast<const unsigned char*>(image.data());
    // The vector comes from bytes 1 to 16 of the image itself.
    cipher_context cipher(key, bytes + 1, false);
    constexpr std::size_t block = 1024;
    // Ciphertext goes to the cipher in 1024-byte pieces: 2100 bytes go as 1024, 1024 and 52.
    for (std::size_t pos = 1 + vector_size; pos < image.size(); pos += block)
        cipher.update(bytes + pos, std::min(block, image.size() - pos));
    return cipher.finish();
}

// Encryption, with its "Empty string" and "System error" failures, happens before any file is
// touched; only the ".new" file is written directly.
void write_encrypted_file(const std::string& content, const std::string& path, const local_file_key& key) {
    const std::string image = encrypt_local_file(content, key);
    const std::string temporary = path + ".new";
    write_synced(temporary, image, 0644);
    try {
        // When the replace fails for any reason, the temporary file is removed and the same
        // exception is thrown again.
        replace_file(temporary, path);
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
}

// The whole file is read into memory before decryption starts.
std::string read_encrypted_file(const std::string& path, const local_file_key& key) {
    return decrypt_local_file(io::read_file(path), key);
}

}  // namespace Orvanel::pkg
