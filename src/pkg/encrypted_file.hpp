// The package client's local file format: a format byte 0x00, a fresh random
// 16-byte initialisation vector, then the content encrypted with AES-128-CBC
// (PKCS#7 padding) under the local file key. The content is opaque here.
//
// The key is a setting: the environment variable ORVANEL_KESTRA_LOCAL_FILE_KEY
// (32 hexadecimal digits) replaces its default, the key that every package
// client's files share, so that files written by other clients stay readable.
// A key is never logged, shown or put into an error message.
//
// Threads: every function may be called from any thread; none takes a lock.
// Callers serialise access to one file.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace Orvanel::pkg {

class local_file_key {
public:
    static constexpr std::size_t size = 16;

    // Exactly 32 hexadecimal digits (either case); std::invalid_argument
    // "Invalid local file key" otherwise (the text itself is not repeated).
    static local_file_key from_hex(const std::string& text);
    // 16 bytes from the system's random source; "System error" when there are none.
    static local_file_key random();

    std::string to_hex() const;
    const unsigned char* data() const noexcept { return bytes_.data(); }
    bool operator==(const local_file_key&) const = default;

private:
    std::array<unsigned char, size> bytes_{};
};

inline constexpr char local_file_key_variable[] = "ORVANEL_KESTRA_LOCAL_FILE_KEY";

// The default of the local file key setting.
inline constexpr char default_local_file_key[] = "7e19c0b85a2d6f4317e8b09c4d25e3b0";

// The key of the package clients' files: the environment's key when the
// variable is set and not empty ("Invalid local file key" when it is no key),
// otherwise the default.
local_file_key load_local_file_key();

// One OpenSSL cipher context for AES-128-CBC with an output buffer that grows
// before every step to the needed size plus 32 bytes.
class cipher_context {
public:
    // std::bad_alloc when no context can be had; "System error" when the
    // cipher cannot be set up.
    cipher_context(const local_file_key& key, const unsigned char* vector, bool encrypt);
    ~cipher_context();
    cipher_context(const cipher_context&) = delete;
    cipher_context& operator=(const cipher_context&) = delete;

    // "Operation error" when the cipher refuses the bytes.
    void update(const unsigned char* bytes, std::size_t count);
    // "Operation error" on bad padding (also a wrong key or a damaged file).
    std::string finish();

private:
    struct context_deleter {
        void operator()(void* context) const noexcept;
    };
    std::unique_ptr<void, context_deleter> context_;
    std::vector<unsigned char> buffer_;
    std::size_t produced_ = 0;
};

// The whole file image for content: "Empty string" for empty content,
// "System error" when no random bytes can be drawn.
std::string encrypt_local_file(const std::string& content, const local_file_key& key);
// The content of a file image; the errors of read_encrypted_file.
std::string decrypt_local_file(const std::string& image, const local_file_key& key);

// Writes the file through path + ".new" (written, synced, renamed over path), so
// that a failed write leaves the earlier file as it was. "Empty string" and
// "System error" as above, before anything is written; io::open_error when the
// ".new" file cannot be made; "File output error" when writing or syncing it
// fails (it is removed); "Rename failed" when it cannot replace the file.
void write_encrypted_file(const std::string& content, const std::string& path, const local_file_key& key);

// io::open_error when the file cannot be opened; "File read failed" for an empty
// file or nothing after the format byte; "File format error" for another format
// byte or a short vector; "Operation error" when decryption fails.
std::string read_encrypted_file(const std::string& path, const local_file_key& key);

}  // namespace Orvanel::pkg
