// Any UTF-8 text as a user-dictionary rule file: compiling it either succeeds
// or raises a standard error (a file beyond its limits), and every alternative
// it yields can be stored in a prefix tree that is then sorted, without
// hanging, exhausting the stack or touching memory out of range.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <iterator>
#include <memory>
#include <vector>

#include <utf8.h>

#include "language/language_info.hpp"
#include "language/userdict/parser.hpp"
#include "language/userdict/trie.hpp"

namespace {

// Cyrillic and Latin lower-case letters; no data folder files.
class fuzz_info : public Orvanel::language_info {
public:
    fuzz_info() : language_info("Fuzz", "/nonexistent-orvanel-fuzz-data", "/nonexistent-orvanel-fuzz-dicts") {
        add_letter_range(0x430, 0x20);
        add_letter_range('a', 26);
        extra_letters.insert('\'');
    }
    unsigned get_ms_language_id() const override { return 0; }
    std::shared_ptr<Orvanel::language> create_instance() override { return nullptr; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz_info info;
    const char* bytes = reinterpret_cast<const char*>(data);
    if (!utf8::is_valid(bytes, bytes + size)) return 0;
    std::vector<std::uint32_t> input;
    utf8::utf8to32(bytes, bytes + size, std::back_inserter(input));
    input.push_back('\n');
    try {
        const auto result = Orvanel::userdict::parse_rules(info, input);
        Orvanel::userdict::trie tree;
        for (const auto& alternative : result.rules)
            tree.insert(alternative.key()).rule = std::make_unique<Orvanel::userdict::rule>(alternative);
        tree.sort();
    } catch (const std::exception&) {
    }
    return 0;
}
