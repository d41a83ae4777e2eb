/*
 * Loads letter-to-sound rules from bytes through a binary_reader and applies them to words.
 * Loading reads the window, the phone names and then each letter's rule list into a fresh
 * lts_rules. check_letter validates each list, and the result replaces the caller's rules only
 * once everything has succeeded. Applying pads the word with context, walks each letter's graph
 * from rule 0 to a leaf and appends that leaf's phones.
 */
#include "core/lts_rules.hpp"

#include "core/binary_reader.hpp"
#include "core/path.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace Orvanel {

namespace {

const char* const format_message = "Incorrect format of the lts file";

// Bytes of the smallest encoded rule, a leaf: one offset byte and four phone bytes. A question
// needs 1 + 4 + 2 + 2.
constexpr std::size_t leaf_size = 5;
// A letter's header: its 32-bit code point and 16-bit rule count.
constexpr std::size_t letter_header_size = 4 + 2;

lts_rule read_rule(binary_reader& in) {
    lts_rule rule;
    rule.offset = in.i8();
    // A nonzero offset marks a question; a zero offset marks a leaf.
    if (rule.offset != 0) {
        rule.letter = in.u32();
        rule.if_equal = in.u16();
        rule.if_not_equal = in.u16();
    } else {
        for (auto& phone : rule.phones) phone = in.u8();
    }
    return rule;
}

// Every offset within the window, every index in range, and no loop in the
// graph reachable from rule 0 (so a walk ends within as many steps as there are rules).
void check_letter(binary_reader& in, const std::vector<lts_rule>& rules, int window, std::size_t phone_count) {
    for (const auto& rule : rules) {
        if (rule.offset != 0) {
            // Offsets must lie in -window..window, matching the padding that apply adds.
            if (rule.offset < -window || rule.offset > window) in.fail();
            if (rule.if_equal >= rules.size() || rule.if_not_equal >= rules.size()) in.fail();
        } else {
            for (std::uint8_t phone : rule.phones) {
                // Entries after the first 0 are not checked, because apply stops there too.
                if (phone == 0) break;
                if (phone >= phone_count) in.fail();
            }
        }
    }
    if (rules.empty()) return;

    // Three-state depth-first search: reaching a rule that is still on the current path means a
    // loop. Rules not reachable from rule 0 are not examined.
    enum : std::uint8_t { unseen, on_path, done };
    std::vector<std::uint8_t> state(rules.size(), unseen);
    // Depth-first with an explicit stack of (rule, branches taken so far).
    std::vector<std::pair<std::uint16_t, std::uint8_t>> stack = {{0, 0}};
    state[0] = on_path;
    while (!stack.empty()) {
        auto& [index, taken] = stack.back();
        const lts_rule& rule = rules[index];
        if (rule.offset == 0 || taken == 2) {
            state[index] = done;
            stack.pop_back();
            continue;
        }
        // The first visit follows if_equal and the second if_not_equal. taken is bumped before
        // emplace_back, which may reallocate and invalidate the bindings; the next pass binds
        // afresh.
        const std::uint16_t next = taken++ == 0 ? rule.if_equal : rule.if_not_equal;
        if (state[next] == on_path) in.fail();
        if (state[next] == unseen) {
            state[next] = on_path;
            stack.emplace_back(next, 0);
        }
    }
}

}  // namespace

void read_lts_rules_from_bytes(std::string_view bytes, lts_rules& rules) {
    binary_reader in(bytes, format_message);
    lts_rules loaded;
    loaded.window = in.u8();
    // A zero window would make apply throw, so it is rejected here.
    if (loaded.window == 0) in.fail();

    const std::uint8_t phone_count = in.u8();
    loaded.phones.reserve(phone_count);
    for (unsigned i = 0; i < phone_count; ++i) loaded.phones.push_back(in.str());

    const std::uint8_t letter_count = in.u8();
    in.check_count(letter_count, letter_header_size);
    for (unsigned l = 0; l < letter_count; ++l) {
        const std::uint32_t letter = in.u32();
        const std::uint16_t rule_count = in.u16();
        auto& list = loaded.rules[letter];
        // The same letter appearing twice fails.
        if (!list.empty()) in.fail();
        in.check_count(rule_count, leaf_size);
        list.reserve(rule_count);
        for (unsigned r = 0; r < rule_count; ++r) list.push_back(read_rule(in));
        check_letter(in, list, loaded.window, loaded.phones.size());
    }
    // Assigned only after all checks pass, so a failure leaves the caller's rules unchanged.
    rules = std::move(loaded);
}

void read_lts_rules(const std::string& path, lts_rules& rules) { read_lts_rules_from_bytes(io::read_file(path), rules); }

void lts_rules::apply(std::span<const std::uint32_t> word, std::vector<std::string>& output) const {
    // W - 1 zeros, "#", the word, "#", W - 1 zeros: letter j stands at W + j and
    // every offset within the window stays inside.
    const std::size_t w = window;
    if (w == 0) throw std::length_error("Letter-to-sound rules need a context width of at least 1");
    // For "ab" with w = 2 the context is [0, '#', a, b, '#', 0]. An offset of -2 from a reaches
    // index 0, and +2 from b reaches index 5, the last one.
    std::vector<std::uint32_t> context(word.size() + 2 * w, 0);
    context[w - 1] = U'#';
    std::copy(word.begin(), word.end(), context.begin() + static_cast<std::ptrdiff_t>(w));
    context[w + word.size()] = U'#';

    for (std::size_t j = 0; j < word.size(); ++j) {
        const auto found = rules.find(word[j]);
        // A letter with no entry or an empty list adds nothing.
        if (found == rules.end() || found->second.empty()) continue;
        const std::vector<lts_rule>& graph = found->second;
        const lts_rule* rule = &graph[0];
        // For loaded rules this ends, because check_letter rejected any loop reachable from rule
        // 0.
        while (rule->offset != 0) {
            const auto position = static_cast<std::ptrdiff_t>(w + j) + rule->offset;
            const std::uint32_t seen = context[static_cast<std::size_t>(position)];
            // Raw code points are compared, so a rule can match the '#' boundary or the 0 padding.
            rule = &graph[seen == rule->letter ? rule->if_equal : rule->if_not_equal];
        }
        for (std::uint8_t phone : rule->phones) {
            if (phone == 0) break;
            output.push_back(phones[phone]);
        }
    }
}

}  // namespace Orvanel
