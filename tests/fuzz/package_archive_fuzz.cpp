// Any bytes as a downloaded package archive, listed and unpacked into the
// "package" folder of a temporary "tmp" folder the way an installation does.
// Opening, listing and unpacking either succeed or fail with an error; in
// every case nothing is written outside tmp/package, and no link or special
// file appears in it. The run aborts when anything escapes.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include "app/package_files.hpp"
#include "app/zip_archive.hpp"
#include "fuzz_support.hpp"
#include "support/temp_folder.hpp"

namespace {

namespace fs = std::filesystem;
using Orvanel::fuzz::check;
using Orvanel::fuzz::fail;

// Archives that would unpack to more than this are skipped: the fuzzer's
// time, not the reader, would pay for them.
constexpr std::uint64_t max_unpacked_size = 64u << 20;

// Whether path lies in folder, by their names alone.
bool lies_in(const fs::path& path, const fs::path& folder) {
    const fs::path relative = path.lexically_normal().lexically_relative(folder.lexically_normal());
    return !relative.empty() && *relative.begin() != "..";
}

// Everything in the sandbox must be tmp, tmp/package or inside tmp/package, and
// nothing in tmp/package may be a link or a special file.
void check_sandbox(const fs::path& sandbox, const fs::path& tmp, const fs::path& destination) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(sandbox, ec), end; it != end; it.increment(ec)) {
        if (ec) fail("cannot walk the sandbox", ec.message());
        const fs::path& path = it->path();
        if (path == tmp || path == destination) continue;
        if (!lies_in(path, destination)) fail("written outside the package folder", path.string());
        const auto status = it->symlink_status();
        if (!fs::is_regular_file(status) && !fs::is_directory(status)) fail("not a plain file or folder", path.string());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Orvanel::test::temp_folder sandbox;
    const fs::path tmp = fs::path(sandbox.path()) / "tmp";
    const fs::path destination = tmp / "package";
    fs::remove_all(tmp);
    fs::create_directories(tmp);

    try {
        const Orvanel::app::zip_archive archive(Orvanel::app::zip_archive::in_memory{},
                                                std::string(reinterpret_cast<const char*>(data), size));
        const auto entries = archive.entries();
        std::uint64_t unpacked = 0;
        for (const auto& e : entries) unpacked += e.size;
        if (unpacked > max_unpacked_size) return 0;

        const std::string folder = Orvanel::app::extract_package(archive, tmp.string(), {});
        check(fs::path(folder) == destination, "the archive is unpacked into tmp/package", folder);
        // Every file entry became a file inside the folder.
        std::map<std::string, int> names;
        for (const auto& e : entries) ++names[e.name];
        for (const auto& e : entries) {
            check(Orvanel::app::is_safe_entry_name(e.name), "an unpacked entry has a safe name", e.name);
            const fs::path target = destination / fs::path(e.name);
            check(lies_in(target, destination), "an unpacked entry stays in the folder", e.name);
            if (e.kind == Orvanel::app::zip_archive::entry_kind::file && names[e.name] == 1 && e.name.back() != '/')
                check(fs::is_regular_file(fs::symlink_status(target)), "a file entry is unpacked as a file", e.name);
        }
    } catch (const std::exception&) {
        // Refused: "Failed to open the zip file", "No entries in the zip file",
        // an unsafe or unsupported entry, or "Failed tp extract <name>".
    }
    check_sandbox(sandbox.path(), tmp, destination);
    return 0;
}
