// Helpers of the user-dictionary tests: a language description whose letters
// are the Cyrillic alphabet (or, on request, the lower-case Latin one), the
// code points of a UTF-8 text, and the alternatives of a compiled rule file
// as one line of step descriptions each.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <utf8.h>

#include "language/userdict/parser.hpp"
#include "test_language.hpp"

namespace Orvanel::test {

class userdict_info : public test_language_info {
public:
    enum class alphabet { cyrillic, latin };

    userdict_info(const std::string& data_path, const std::string& userdict_path = "/nowhere/dicts",
                  alphabet letters_of = alphabet::cyrillic, bool stress_marks = true)
        : test_language_info("Test", data_path, userdict_path), stress_marks_(stress_marks) {
        if (letters_of == alphabet::cyrillic) {
            add_letter_range(0x410, 0x40);  // А..я
            add_letter_range(0x401, 1);     // Ё
            add_letter_range(0x451, 1);     // ё
            for (std::uint32_t v : {0x430u, 0x435u, 0x451u, 0x438u, 0x43Eu, 0x443u, 0x44Bu, 0x44Du, 0x44Eu, 0x44Fu})
                vowels.insert(v);
        } else {
            add_letter_range('a', 26);
            for (std::uint32_t v : {'a', 'e', 'i', 'o', 'u'}) vowels.insert(v);
        }
    }
    bool accepts_stress_marks() const override { return stress_marks_; }

private:
    bool stress_marks_;
};

inline std::vector<std::uint32_t> code_points_of(std::string_view text) {
    std::vector<std::uint32_t> values;
    utf8::utf8to32(text.begin(), text.end(), std::back_inserter(values));
    return values;
}

inline std::vector<std::string> describe_all(const userdict::rule_list& rules) {
    std::vector<std::string> lines;
    for (const auto& r : rules) lines.push_back(r.describe());
    return lines;
}

// The alternatives of the text compiled for the info, described.
inline std::vector<std::string> compile(const language_info& info, std::string_view text,
                                        const userdict::parse_limits& limits = {}) {
    return describe_all(userdict::parse_rules(info, code_points_of(text), limits).rules);
}

}  // namespace Orvanel::test
