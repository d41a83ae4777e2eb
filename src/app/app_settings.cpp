#include "app/app_settings.hpp"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include <boost/json/serialize.hpp>

namespace Orvanel::app {

namespace {

// [begin, end) of a text.
using raw_span = std::pair<std::size_t, std::size_t>;

// Where the user information of the authority [start, end) ends (its "@"), and
// where its password begins (after the first ":"): npos when there is none.
struct user_info {
    std::size_t password = std::string::npos;
    std::size_t at = std::string::npos;
};

user_info find_user_info(const std::string& text, std::size_t start, std::size_t end) {
    user_info found;
    if (end == start) return found;
    const std::size_t at = text.rfind('@', end - 1);
    if (at == std::string::npos || at < start) return found;
    found.at = at;
    const std::size_t colon = text.find(':', start);
    if (colon != std::string::npos && colon < at) found.password = colon + 1;
    return found;
}

// The authority of an address: after its "://" (or from the start when it has
// none) up to the first "/", "?" or "#".
std::pair<std::size_t, std::size_t> authority_of(const std::string& address) {
    const std::size_t scheme = address.find("://");
    const std::size_t start = scheme == std::string::npos ? 0 : scheme + 3;
    const std::size_t end = std::min(address.find_first_of("/?#", start), address.size());
    return {start, end};
}

// Applies change to every text of value that holds an address ("://").
template <typename change_function>
void change_addresses(boost::json::value& value, const change_function& change) {
    if (auto* text = value.if_string()) {
        const std::string original(*text);
        if (original.find("://") != std::string::npos) *text = change(original);
    } else if (auto* array = value.if_array()) {
        for (auto& element : *array) change_addresses(element, change);
    } else if (auto* object = value.if_object()) {
        for (auto& member : *object) change_addresses(member.value(), change);
    }
}

// A text as written, or as one more round of JSON string escapes reads it: each
// escape ("\/", "\"", "\\", "\u0040", a "\u" surrogate pair) stands for the
// character it spells, every other byte for itself. Each byte of the text
// remembers where it came from in the original text, so that what is found in
// any spelling names the original bytes to hide.
struct spelling {
    std::string text;
    std::vector<std::size_t> raw_begin;  // per byte: the original bytes it stands for
    std::vector<std::size_t> raw_end;
    std::vector<bool> written;  // per byte: it is itself in the spelling before (no escape)

    bool as_written(std::size_t i) const { return written[i]; }
    // The original bytes behind the bytes [begin, end) of this spelling, begin
    // inside the text; an empty range stands for the point before begin.
    raw_span raw(std::size_t begin, std::size_t end) const {
        return {raw_begin[begin], end > begin ? raw_end[end - 1] : raw_begin[begin]};
    }
};

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The four hexadecimal digits at text[at...], or -1.
long hex4(std::string_view text, std::size_t at) {
    if (at + 4 > text.size()) return -1;
    long value = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
        const int digit = hex_value(text[i]);
        if (digit < 0) return -1;
        value = value * 16 + digit;
    }
    return value;
}

void append_utf8(std::string& out, unsigned long code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The escape at text[at] ("\" and what follows): the bytes it spells and its
// length; a length of 0 when it is no JSON escape.
std::pair<std::string, std::size_t> json_escape(std::string_view text, std::size_t at) {
    if (at + 1 >= text.size()) return {{}, 0};
    switch (text[at + 1]) {
        case '"': return {"\"", 2};
        case '\\': return {"\\", 2};
        case '/': return {"/", 2};
        case 'b': return {"\b", 2};
        case 'f': return {"\f", 2};
        case 'n': return {"\n", 2};
        case 'r': return {"\r", 2};
        case 't': return {"\t", 2};
        case 'u': break;
        default: return {{}, 0};
    }
    const long code = hex4(text, at + 2);
    if (code < 0) return {{}, 0};
    std::string bytes;
    if (code >= 0xD800 && code < 0xDC00 && at + 12 <= text.size() && text[at + 6] == '\\' && text[at + 7] == 'u') {
        const long low = hex4(text, at + 8);
        if (low >= 0xDC00 && low < 0xE000) {
            append_utf8(bytes, 0x10000 + ((static_cast<unsigned long>(code) - 0xD800) << 10) +
                                   (static_cast<unsigned long>(low) - 0xDC00));
            return {bytes, 12};
        }
    }
    append_utf8(bytes, static_cast<unsigned long>(code));
    return {bytes, 6};
}

// The spelling that one more round of escapes reads from before; false when
// before holds no escape, so that there is no further spelling.
bool unescaped(const spelling& before, spelling& after) {
    const std::string_view text = before.text;
    bool changed = false;
    after = {};
    for (std::size_t i = 0; i < text.size();) {
        auto [bytes, length] = text[i] == '\\' ? json_escape(text, i) : std::pair<std::string, std::size_t>{{}, 0};
        if (length == 0) {
            bytes.assign(1, text[i]);
            length = 1;
        } else {
            changed = true;
        }
        for (const char byte : bytes) {
            after.text += byte;
            after.raw_begin.push_back(before.raw_begin[i]);
            after.raw_end.push_back(before.raw_end[i + length - 1]);
            after.written.push_back(length == 1);
        }
        i += length;
    }
    return changed;
}

// Rounds of escapes read beyond the text as written. A JSON text held in a
// string of another needs two; a crafted text can chain one escape into the
// next ("\u005cu005c..."), so the rounds are bounded to keep the work linear.
constexpr int max_escape_rounds = 4;

// Calls visit with the text as written and with every spelling that rounds of
// JSON escapes read from it, up to max_escape_rounds of them.
template <typename visit_function>
void for_each_spelling(std::string_view text, const visit_function& visit) {
    spelling level;
    level.text = std::string(text);
    for (std::size_t i = 0; i < text.size(); ++i) {
        level.raw_begin.push_back(i);
        level.raw_end.push_back(i + 1);
    }
    level.written.assign(text.size(), true);
    for (int round = 0;; ++round) {
        visit(level);
        spelling next;
        if (round == max_escape_rounds || !unescaped(level, next)) return;
        level = std::move(next);
    }
}

// text with each of the spans replaced by "***"; spans that overlap or touch
// become one.
std::string with_spans_hidden(std::string_view text, std::vector<raw_span> spans) {
    if (spans.empty()) return std::string(text);
    std::sort(spans.begin(), spans.end());
    std::string result;
    std::size_t copied = 0;
    for (std::size_t i = 0; i < spans.size();) {
        raw_span merged = spans[i];
        for (++i; i < spans.size() && spans[i].first <= merged.second; ++i)
            merged.second = std::max(merged.second, spans[i].second);
        result.append(text.substr(copied, merged.first - copied));
        result += "***";
        copied = merged.second;
    }
    result.append(text.substr(copied));
    return result;
}

// "%XX" escapes decoded; a "%" without two hexadecimal digits stays as it is.
std::string percent_decoded(const std::string& text) {
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int high = text[i] == '%' && i + 2 < text.size() ? hex_value(text[i + 1]) : -1;
        const int low = high >= 0 ? hex_value(text[i + 2]) : -1;
        if (low >= 0) {
            decoded += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

std::string from_environment(const char* variable, const char* builtin) {
    const char* value = std::getenv(variable);
    return value != nullptr && value[0] != '\0' ? std::string(value) : std::string(builtin);
}

}  // namespace

std::string web_app_address() { return from_environment(web_app_address_variable, builtin_web_app_address); }

std::string data_server_address() {
    return from_environment(data_server_address_variable, builtin_data_server_address);
}

std::string redacted_address(const std::string& address) {
    const auto [start, end] = authority_of(address);
    const user_info user = find_user_info(address, start, end);
    if (user.password == std::string::npos) return address;
    return address.substr(0, user.password) + "***" + address.substr(user.at);
}

std::string address_without_credentials(const std::string& address) {
    const auto [start, end] = authority_of(address);
    const user_info user = find_user_info(address, start, end);
    if (user.at == std::string::npos) return address;
    return address.substr(0, start) + address.substr(user.at + 1);
}

std::string redacted_json(const boost::json::value& value) {
    // In the JSON text every string ends at a quotation mark of its own (those
    // inside it are escaped), so redacting the text finds every address: in
    // member names too, and one after another scheme.
    return redacted_text(boost::json::serialize(value));
}

boost::json::value without_credentials(const boost::json::value& value) {
    boost::json::value copy = value;
    change_addresses(copy, address_without_credentials);
    return copy;
}

std::string redacted_text(std::string_view text) {
    std::vector<raw_span> hidden;
    for_each_spelling(text, [&](const spelling& level) {
        // An authority ends where an address ends inside JSON too: at the
        // end of its string, a quotation mark that is no escape. Anything
        // else up to the next "/", "?" or "#" may belong to a password.
        const auto ends_authority = [&](std::size_t i) {
            const char c = level.text[i];
            return c == '/' || c == '?' || c == '#' || (c == '"' && level.as_written(i));
        };
        // Every "://", also one inside the authority-less part of another
        // address ("x://http://user:password@host").
        for (std::size_t from = level.text.find("://"); from != std::string::npos;
             from = level.text.find("://", from + 3)) {
            const std::size_t start = from + 3;
            std::size_t end = start;
            while (end < level.text.size() && !ends_authority(end)) ++end;
            const user_info user = find_user_info(level.text, start, end);
            if (user.password != std::string::npos) hidden.push_back(level.raw(user.password, user.at));
        }
    });
    return with_spans_hidden(text, std::move(hidden));
}

std::vector<std::string> data_server_passwords() {
    const std::string address = data_server_address();
    const auto [start, end] = authority_of(address);
    const user_info user = find_user_info(address, start, end);
    std::vector<std::string> passwords;
    if (user.password == std::string::npos || user.password == user.at) return passwords;
    passwords.push_back(address.substr(user.password, user.at - user.password));
    std::string decoded = percent_decoded(passwords.front());
    if (decoded != passwords.front() && !decoded.empty()) passwords.push_back(std::move(decoded));
    return passwords;
}

std::string masked_secrets(std::string_view text, const std::vector<std::string>& secrets) {
    if (std::all_of(secrets.begin(), secrets.end(), [](const std::string& s) { return s.empty(); }))
        return std::string(text);
    std::vector<raw_span> hidden;
    for_each_spelling(text, [&](const spelling& level) {
        for (const std::string& secret : secrets) {
            if (secret.empty()) continue;
            for (std::size_t at = level.text.find(secret); at != std::string::npos; at = level.text.find(secret, at + 1))
                hidden.push_back(level.raw(at, at + secret.size()));
        }
    });
    return with_spans_hidden(text, std::move(hidden));
}

}  // namespace Orvanel::app
