// The package client's local file format: a format byte 0x00, a fresh random
// 16-byte initialisation vector, then the content encrypted with AES-128-CBC
// (PKCS#7 padding) under the local file key. The content is opaque here.
//
// The key is never built in: local_file_key() takes it from the environment
// variable ORVANEL_KESTRA_LOCAL_FILE_KEY (32 hexadecimal digits) or, without
// one, from a key file of the client's data folder that is made once with
// random bytes and is readable by its owner only. A key is never logged,
// shown or put into an error message.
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

// The key of the files of (folder, base name): the environment's key when the
// variable is set and not empty ("Invalid local file key" when it is no key);
// otherwise the content of folder/name + "_key", which is created with a random
// key (mode 0600, published atomically, so that concurrent processes agree on
// one key) when it is missing and replaced by a new one when it holds no key.
// Errors of the folder raise std::runtime_error "Cannot keep the local file key".
local_file_key load_local_file_key(const std::string& folder, const std::string& name);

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
