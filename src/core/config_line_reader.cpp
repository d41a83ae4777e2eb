/*
 * Reads a configuration stream one line at a time, keeping the current section across calls and
 * exposing the latest key and value. decode_char_references expands numeric references in each
 * value before it is kept.
 */
#include "core/config_line_reader.hpp"

#include <fstream>
#include <iterator>
#include <string_view>

#include <utf8.h>

#include "core/number_text.hpp"
#include "core/path.hpp"
#include "core/unicode.hpp"

namespace Orvanel {

config_line_reader::config_line_reader(const std::string& path) {
    auto file = std::make_unique<std::ifstream>();
    io::open_ifstream(*file, path, false);
    input_ = std::move(file);
}

config_line_reader::config_line_reader(std::unique_ptr<std::istream> input) : input_(std::move(input)) {}

bool config_line_reader::next() {
    std::string line;
    // input_ is null once the end has been reached, so later calls return false at once without
    // reading.
    while (input_ && std::getline(*input_, line)) {
        if (!utf8::is_valid(line.begin(), line.end())) continue;
        line = trim_unicode_space(line);
        if (line.empty() || line.front() == ';') continue;
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            section_ = trim_unicode_space(line.substr(1, line.size() - 2));
            // An empty header leaves through the end-of-input path, which drops the stream, so the
            // rest of the file is never read.
            if (section_.empty()) break;
            continue;
        }
        const auto equals = line.find('=');
        // Checked on the trimmed line: "=x" and "key=" are skipped. The split uses the first '=',
        // so "a=b=c" gives key "a" and value "b=c".
        if (equals == std::string::npos || equals == 0 || equals == line.size() - 1) continue;
        std::string key = trim_unicode_space(line.substr(0, equals));
        if (key.empty()) continue;
        // A value whose references cannot be decoded comes back empty, and the next check skips
        // the line.
        std::string value = decode_char_references(trim_unicode_space(line.substr(equals + 1)));
        if (value.empty()) continue;
        key_ = std::move(key);
        value_ = std::move(value);
        return true;
    }
    // Clearing key and value leaves no stale pair visible after false; section_ keeps the last
    // header read.
    input_.reset();
    key_.clear();
    value_.clear();
    return false;
}

std::string decode_char_references(const std::string& value) {
    std::string result;
    std::size_t pos = 0;
    for (;;) {
        // Copies the text between references unchanged: for "a#x41;b" it appends "a", reads hex 41
        // as 0x41, appends "A", then appends "b".
        const auto hash = value.find('#', pos);
        if (hash == std::string::npos) {
            result.append(value, pos, std::string::npos);
            return result;
        }
        result.append(value, pos, hash - pos);
        const auto semicolon = value.find(';', hash + 1);
        // A '#' with no later ';' empties the whole value, not just that reference.
        if (semicolon == std::string::npos) return {};
        std::string_view number(value.data() + hash + 1, semicolon - hash - 1);
        int base = 10;
        // Only a lowercase 'x' selects base 16; "#X41;" is passed to read_unsigned_number with
        // base 10.
        if (!number.empty() && number.front() == 'x') {
            base = 16;
            number.remove_prefix(1);
        }
        const auto code_point = read_unsigned_number(number, base);
        // Surrogates and values above 0x10FFFF cannot be encoded as UTF-8, so they also empty the
        // result.
        if (!code_point || *code_point > 0x10FFFF || (*code_point >= 0xD800 && *code_point <= 0xDFFF)) return {};
        utf8::append(static_cast<std::uint32_t>(*code_point), std::back_inserter(result));
        pos = semicolon + 1;
    }
}

}  // namespace Orvanel
