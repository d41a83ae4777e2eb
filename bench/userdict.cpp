// Speed of compiling user-dictionary rule files and storing their rules in the
// prefix tree, in lines per second.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "language/language_info.hpp"
#include "language/userdict/parser.hpp"
#include "language/userdict/trie.hpp"
#include "support/temp_folder.hpp"

namespace {

class bench_info : public Orvanel::language_info {
public:
    explicit bench_info(const std::string& data) : language_info("Bench", data, data + "/dicts") {
        add_letter_range(0x430, 0x20);
    }
    unsigned get_ms_language_id() const override { return 0; }
    std::shared_ptr<Orvanel::language> create_instance() override { return nullptr; }
};

std::vector<std::uint32_t> random_word(std::mt19937& random) {
    std::vector<std::uint32_t> word;
    const std::size_t length = 3 + random() % 8;
    for (std::size_t i = 0; i < length; ++i) word.push_back(0x430 + random() % 32);
    return word;
}

// Lines of the usual kinds: respellings with stress, words with a set of
// endings, and transcriptions.
std::vector<std::uint32_t> random_file(std::size_t lines) {
    std::mt19937 random(11);
    std::vector<std::uint32_t> text;
    auto add = [&text](const std::vector<std::uint32_t>& part) { text.insert(text.end(), part.begin(), part.end()); };
    for (std::size_t i = 0; i < lines; ++i) {
        add(random_word(random));
        switch (i % 3) {
            case 0:
                text.push_back('=');
                add(random_word(random));
                text.insert(text.end(), {'/', '2'});
                break;
            case 1:
                text.insert(text.end(), {'{', ',', 0x430, ',', 0x443, '}'});
                break;
            default:
                text.insert(text.end(), {':', '[', 'k', '_', 'o', ']'});
        }
        text.push_back('\n');
    }
    return text;
}

void BM_UserdictCompileAndStore(benchmark::State& state) {
    Orvanel::test::temp_folder folder;
    const bench_info info(folder.path());
    const auto file = random_file(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        const auto result = Orvanel::userdict::parse_rules(info, file);
        Orvanel::userdict::trie tree;
        for (const auto& alternative : result.rules)
            tree.insert(alternative.key()).rule = std::make_unique<Orvanel::userdict::rule>(alternative);
        tree.sort();
        benchmark::DoNotOptimize(tree.get_root().children.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UserdictCompileAndStore)->Arg(1000)->Arg(20000);

}  // namespace
