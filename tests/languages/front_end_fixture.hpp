// Language folders and transducers for the front-end tests.
//
// lexicon_fst: a transducer that accepts exactly the listed entries, each an
// input sequence with an output sequence, written as blank-separated symbols
// ("a b" -> "x y"); a letter word is split into its code points with
// letters(). The shorter of the two sides is padded with epsilons.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/exception.hpp"
#include "core/item.hpp"
#include "core/unicode.hpp"
#include "core/utterance.hpp"
#include "support/language_files.hpp"
#include "support/resource_folders.hpp"
#include "support/temp_folder.hpp"

namespace Orvanel::test {

// "abc" -> "a b c", one symbol per code point.
inline std::string letters(const std::string& word) {
    std::vector<std::string> points;
    split_into_code_points(word, points);
    std::string out;
    for (const auto& p : points) out += (out.empty() ? "" : " ") + p;
    return out;
}

inline std::vector<std::string> words_of(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

inline std::string lexicon_fst(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::vector<std::string> symbols;
    const auto id = [&](const std::string& s) {
        if (s == "-") return std::size_t{0};
        auto it = std::find(symbols.begin(), symbols.end(), s);
        if (it == symbols.end()) it = symbols.insert(symbols.end(), s);
        return static_cast<std::size_t>(it - symbols.begin()) + 1;
    };
    struct arc {
        std::size_t input_id;
        std::string text;
    };
    std::map<std::size_t, std::vector<arc>> arcs;
    std::vector<std::size_t> finals;
    std::size_t states = 1;
    for (const auto& [in, out] : entries) {
        std::vector<std::string> input = words_of(in), output = words_of(out);
        const std::size_t n = std::max(input.size(), output.size());
        input.resize(n, "-");
        output.resize(n, "-");
        // Each entry gets its own path, so entries never share states.
        std::size_t from = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t to = states++;
            id(output[i]);
            arcs[from].push_back({id(input[i]), std::to_string(from) + " -> " + std::to_string(to) + " " + input[i] + ":" + output[i]});
            from = to;
        }
        finals.push_back(from);
    }
    std::string text = "symbols:";
    for (const auto& s : symbols) text += " " + s;
    text += "\nfinal:";
    for (auto f : finals) text += " " + std::to_string(f);
    text += "\nstates: " + std::to_string(states) + "\n";
    for (auto& [from, list] : arcs) {
        std::stable_sort(list.begin(), list.end(), [](const arc& a, const arc& b) { return a.input_id < b.input_id; });
        for (const auto& a : list) text += a.text + "\n";
    }
    return fst_bytes(text);
}

// One entry per word: its letters to the output.
inline std::string word_fst(const std::vector<std::pair<std::string, std::string>>& words) {
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto& [w, out] : words) entries.emplace_back(letters(w), out);
    return lexicon_fst(entries);
}

// A language folder: the base files, "language.info" of the description and
// the extra files.
struct front_end_folder {
    front_end_folder(const language_folder& description, const language_file_set& files) {
        write_language_folder(folder.path(), description);
        language_file_set all = base_language_files();
        for (const auto& [name, content] : files) all[name] = content;
        write_language_files(folder.path(), all);
    }
    const std::string& path() const { return folder.path(); }
    temp_folder folder;
};

// A front end loaded from its own folder: the info and the language it creates.
template <class Info, class Language>
struct loaded_front_end {
    loaded_front_end(const language_folder& description, const language_file_set& files)
        : folder(description, files),
          info(folder.path(), "/nowhere/dicts"),
          lang(std::dynamic_pointer_cast<Language>(info.create_instance())) {}
    front_end_folder folder;
    Info info;
    std::shared_ptr<Language> lang;
};

// Runs the load and expects io::open_error for the file of the folder.
template <class Load>
void expect_unable_to_open(Load load, const std::string& folder, const std::string& file) {
    try {
        load();
        ADD_FAILURE() << "loaded without " << file;
    } catch (const io::open_error& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to open " + folder + "/" + file);
    }
}

// A word of "Transcription" under a token of "TokStructure" with the given "pos".
inline item& add_token_word(utterance& utt, const std::string& name, const std::string& pos = "word") {
    item& word = utt.add_relation("Transcription").append();
    word.set("name", name);
    item& token = utt.add_relation("TokStructure").append();
    token.set("pos", pos);
    token.append_child(word);
    return word;
}

}  // namespace Orvanel::test
