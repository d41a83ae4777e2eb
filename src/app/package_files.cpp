/*
 * Does the file work of installing and removing packages. An archive is unpacked into tmp/package
 * only after all its entry names and kinds pass the checks. move_package_into_place then syncs the
 * unpacked files and renames them over the package folder, parking any old folder in
 * tmp/old-package and putting it back if the move fails. remove_package renames a folder out to
 * tmp/remove before deleting it.
 */
#include "app/package_files.hpp"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

#include "app/installed_packages.hpp"
#include "app/zip_archive.hpp"
#include "core/json_access.hpp"
#include "core/path.hpp"

namespace fs = std::filesystem;

namespace Orvanel::app {

namespace {

// The chunk size handed to read_entry for each extracted file, 512 KiB.
constexpr std::size_t extract_chunk_size = 524288;

void sync_file_system(const std::string& path) {
    // O_DIRECTORY makes the open fail unless the path is a directory; syncfs then flushes the
    // whole file system holding it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;  // nothing unpacked: the move below fails and says so
    ::syncfs(fd);
    ::close(fd);
}

void log_to(const log_function& log, const std::string& line) {
    if (log) log(line);
}

int base64_digit(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

std::string decode_base64(const std::string& text) {
    const auto fail = [] { return std::runtime_error("Error decoding base64"); };
    // Only whole groups of four characters are accepted, and at most two trailing "=" count as
    // padding; any other "=" is not a digit and throws.
    if (text.empty() || text.size() % 4 != 0) throw fail();
    std::size_t padding = 0;
    while (padding < 2 && text[text.size() - 1 - padding] == '=') ++padding;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    std::uint32_t bits = 0;
    int count = 0;
    // Each digit adds six bits; four digits make 24 bits, written as three bytes, high byte first.
    for (std::size_t i = 0; i < text.size() - padding; ++i) {
        const int d = base64_digit(text[i]);
        if (d < 0) throw fail();
        bits = (bits << 6) | static_cast<std::uint32_t>(d);
        if (++count == 4) {
            out += static_cast<char>(bits >> 16);
            out += static_cast<char>(bits >> 8);
            out += static_cast<char>(bits);
            bits = 0;
            count = 0;
        }
    }
    // Leftover digits hold the last bytes: three digits are 18 bits, giving two bytes with the 2
    // spare bits shifted off; two digits are 12 bits, giving one byte. Two digits of value 16 make
    // bits 1040, and 1040 >> 4 is 65.
    if (count == 3) {  // one "="
        out += static_cast<char>(bits >> 10);
        out += static_cast<char>(bits >> 2);
    } else if (count == 2) {  // two "="
        out += static_cast<char>(bits >> 4);
    }
    return out;
}

bool is_up_to_date(const std::string& data_folder, const boost::json::object& entry, const std::string& type,
                   const log_function& log) {
    const std::string id(json_as_string(json_member(entry, "id")));
    const std::string folder = package_folder(data_folder, id, type);
    if (!is_directory(folder)) return false;
    installed_package_info info;
    try {
        info = read_package_info(folder, type);
    } catch (const std::exception& e) {
        log_to(log, std::string("Error reading info: ") + e.what());
        return false;
    }
    const auto& version = json_as_object(json_member(entry, "version"));
    const std::uint32_t major = json_as_uint32(json_member(version, "major"));
    const std::uint32_t minor = json_as_uint32(json_member(version, "minor"));
    const auto format = static_cast<std::uint32_t>(info.format);
    const auto revision = static_cast<std::uint32_t>(info.revision);
    // Format is compared before revision: installed 2.5 against directory 2.4 is up to date,
    // against 2.6 or 3.0 it is not.
    return format > major || (format == major && revision >= minor);
}

bool is_safe_entry_name(const std::string& name) {
    if (name.empty() || name.front() == '/') return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '\\') return false;
    std::size_t start = 0;
    // Splits the name at each "/" and rejects a component that is exactly "..": "a/../b" is
    // refused, while "a/..b" and "a//b" pass. The loop ends once start passes the end of the name.
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) return false;
        start = end + 1;
    }
    return true;
}

namespace {

std::string unpack_archive(const zip_archive& archive, const fs::path& destination) {
    const auto entries = archive.entries();
    if (entries.empty()) throw std::runtime_error("No entries in the zip file");
    // Every entry is checked before the first file is written.
    for (const auto& e : entries) {
        if (!is_safe_entry_name(e.name)) throw std::runtime_error("Unsafe entry in the zip file: " + e.name);
        if (e.kind == zip_archive::entry_kind::link || e.kind == zip_archive::entry_kind::other)
            throw std::runtime_error("Unsupported entry type in the zip file: " + e.name);
    }
    for (const auto& e : entries) {
        // Folder entries need no write: each file's parent folders are created just before it is
        // written.
        if (e.kind == zip_archive::entry_kind::folder) continue;
        const fs::path target = destination / fs::path(e.name);
        bool ok = false;
        try {
            fs::create_directories(target.parent_path());
            std::ofstream out(target, std::ios::binary | std::ios::trunc);
            // Answering the stream's state stops reading the entry at the first failed write; the
            // close and fail check after it also catch a failure while flushing the last bytes.
            ok = out.is_open() && archive.read_entry(e, extract_chunk_size, [&out](const char* data, std::size_t n) {
                     out.write(data, static_cast<std::streamsize>(n));
                     return bool(out);
                 });
            out.close();
            ok = ok && !out.fail();
        } catch (const fs::filesystem_error&) {
            ok = false;
        }
        if (!ok) throw std::runtime_error("Failed tp extract " + e.name);
    }
    return destination.string();
}

// Logs the start of an extraction and empties its destination, tmp/package.
fs::path clear_extraction_folder(const std::string& tmp_folder, const log_function& log) {
    log_to(log, "Extracting");
    const fs::path destination = fs::path(tmp_folder) / "package";
    // Files left by an earlier extraction are removed so that only this archive's files get moved
    // into place.
    fs::remove_all(destination);
    return destination;
}

}  // namespace

std::string extract_package(const std::string& archive_path, const std::string& tmp_folder, const log_function& log) {
    const fs::path destination = clear_extraction_folder(tmp_folder, log);
    return unpack_archive(zip_archive(archive_path), destination);
}

std::string extract_package(const zip_archive& archive, const std::string& tmp_folder, const log_function& log) {
    return unpack_archive(archive, clear_extraction_folder(tmp_folder, log));
}

void move_package_into_place(const std::string& data_folder, const std::string& tmp_folder,
                             const boost::json::object& entry, const std::string& type, const std::string& unpacked) {
    const std::string id(json_as_string(json_member(entry, "id")));
    const fs::path target = package_folder(data_folder, id, type);
    fs::create_directories(target.parent_path());
    const fs::path keep = fs::path(tmp_folder) / "old-package";
    fs::remove_all(keep);
    // The unpacked files reach the disk before they take the package's place,
    // so that a power loss never leaves a package of empty or cut files.
    sync_file_system(unpacked);
    // symlink_status makes even a dangling link at the target count as present, so it is moved
    // aside. The old folder stays in tmp/old-package until the next move clears it.
    if (fs::exists(fs::symlink_status(target))) fs::rename(target, keep);
    std::error_code ec;
    fs::rename(unpacked, target, ec);
    if (ec) {
        std::error_code ignored;
        // Putting the old folder back may fail too; that error is dropped so the move's failure is
        // what gets reported.
        fs::rename(keep, target, ignored);
        throw std::runtime_error("Moving the package failed");
    }
}

void remove_package(const std::string& data_folder, const std::string& tmp_folder, const std::string& id,
                    const std::string& type) {
    const fs::path folder = package_folder(data_folder, id, type);
    const fs::path removing = fs::path(tmp_folder) / "remove";
    fs::remove_all(removing);
    // The rename takes the package out of the data folder in one step and throws if it fails;
    // errors of the deletion after it are ignored.
    fs::rename(folder, removing);
    std::error_code ignored;
    fs::remove_all(removing, ignored);
}

bool is_language_needed(const std::string& data_folder, const std::string& language_id, const log_function& log) {
    const fs::path voices = fs::path(data_folder) / "voices";
    for (const auto& name : list_directory(voices.string())) {
        const fs::path folder = voices / name;
        if (!fs::is_directory(folder)) continue;
        try {
            // A voice whose info cannot be read is logged and does not count, so only readable
            // voices keep a language needed.
            if (read_package_info(folder.string(), "voice").language == language_id) return true;
        } catch (const std::exception& e) {
            log_to(log, std::string("Error reading info: ") + e.what());
        }
    }
    return false;
}

}  // namespace Orvanel::app
