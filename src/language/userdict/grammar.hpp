// The grammar of user-dictionary rule lines and its LALR(1) parse tables. The
// productions are listed once, in their fixed numbering; the tables are built
// from them the first time they are asked for (lookaheads propagated over the
// LR(0) automaton) and checked to be free of conflicts.
//
// Threads: the tables are built once, under the thread-safe initialisation of
// a function-local static, and only read afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Orvanel::userdict {

// The non-terminals, numbered after the terminals (token types 0 to 21).
namespace symbol_id {
constexpr int terminal_count = 22;
enum : int {
    line = terminal_count,
    rule,
    collocation_rule,
    symbol_rule,
    tokens,
    prefix,
    suffix,
    token,
    words,
    word,
    inline_rewrites,
    inline_rewrite,
    inline_replacement,
    word_flags,
    set,
    set_elements,
    set_element,
    pattern,
    subpattern,
    symbol_pron,
    token_pron,
    spaced_symbol_pron,
    word_pron,
    pron_repr,
    word_pron_flags,
    text_pron_repr,
    text_pron_repr_atom,
    substring,
    symbol,
    deletion,
    insertion,
    stress_mark,
    stressed_syl_numbers,
    stressed_syl_number,
    unstressed_flag,
    initialism_flag,
    foreign_flag,
    native_flag,
    transcription,
    space,
    accept,  // the augmented start: accept ::= line
    count
};
}  // namespace symbol_id

struct production {
    int lhs;
    std::vector<int> rhs;
};

class grammar {
public:
    // One action per state and terminal.
    struct action {
        enum kind_t : std::uint8_t { error, shift, reduce, accept } kind = error;
        // The target state of a shift, the production of a reduce.
        std::uint16_t target = 0;
    };

    static constexpr int start_state = 0;

    // The 74 productions in their numbering, then the augmented start production.
    static const std::vector<production>& productions();
    // The tables; std::logic_error when the grammar has a conflict.
    static const grammar& tables();

    const action& get_action(int state, int terminal) const {
        return actions_[static_cast<std::size_t>(state) * symbol_id::terminal_count + static_cast<std::size_t>(terminal)];
    }
    // The state after reducing to the non-terminal in the state.
    int get_goto(int state, int nonterminal) const {
        return gotos_[static_cast<std::size_t>(state) * nonterminal_count + static_cast<std::size_t>(nonterminal - symbol_id::terminal_count)];
    }
    std::size_t state_count() const noexcept { return state_count_; }

private:
    static constexpr std::size_t nonterminal_count = symbol_id::count - symbol_id::terminal_count;

    grammar();

    std::size_t state_count_ = 0;
    std::vector<action> actions_;
    std::vector<int> gotos_;
};

}  // namespace Orvanel::userdict
