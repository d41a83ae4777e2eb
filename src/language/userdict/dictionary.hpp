// A language's user dictionary: the rules of its dictionary files in one prefix
// tree, and their word lists merged. It reads, in this order: the system
// dictionary (the language's packaged file or the downloaded one, whichever
// declares the higher revision; the downloaded one wins ties), the downloaded
// user dictionary, and every regular file of the language's user-dictionary
// folder in byte order of their paths. A later rule for the same key replaces
// an earlier one; the first file's replacement for a word stays.
//
// A file that cannot be read, is empty, is not UTF-8 or cannot be compiled
// adds nothing, and the others still load; nothing is reported for it.
//
// Threads: built on the thread that constructs the language, read-only after.
#pragma once

#include <memory>
#include <string>

#include "language/language_components.hpp"
#include "language/userdict/parser.hpp"
#include "language/userdict/trie.hpp"

namespace Orvanel {
class language_info;
}

namespace Orvanel::userdict {

class dictionary : public language_user_dictionary {
public:
    // Loads every source of the info and sorts the tree. A packaged or
    // downloaded system file that exists but cannot be opened while its
    // revision is read raises io::open_error; errors of listing the
    // user-dictionary folder pass out too.
    explicit dictionary(const language_info& info);

    const language_info& get_info() const noexcept { return info_; }
    const trie& get_tree() const noexcept { return tree_; }
    const word_list& get_words() const noexcept { return words_; }

private:
    // Adds one file's rules and words; its failures end that file alone.
    void load_file(const std::string& path);

    const language_info& info_;
    trie tree_;
    word_list words_;
};

// The factory that a language's construction calls to build its dictionary.
std::unique_ptr<language_user_dictionary> build_dictionary(const language_info& info);

}  // namespace Orvanel::userdict
