/*
 * Builds, once per process, the LALR(1) parse tables for one line of the user-dictionary rule
 * language from a fixed list of productions. analysis finds the non-terminals that derive the
 * empty string and their FIRST sets, and closes item sets with lookaheads. The grammar constructor
 * first builds the LR(0) automaton from item kernels, then propagates lookaheads along its
 * transitions until they stop growing. Finally it fills the action and goto tables, raising
 * std::logic_error on any conflict.
 */
#include "language/userdict/grammar.hpp"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <utility>

#include "language/userdict/lexer.hpp"

namespace Orvanel::userdict {

namespace {

namespace s = symbol_id;
namespace t = token_type;

// A set of terminals; the grammar has 22 of them.
using terminal_set = std::uint32_t;
// Terminal number n becomes bit n, so terminal 3 gives 0b1000; numbers must stay below 32 to fit
// the set.
constexpr terminal_set bit(int terminal) { return terminal_set{1} << terminal; }

// A production's position in this list is its number, and reduce actions carry that number as
// their target. An empty right side derives the empty string. Productions 0 and 71 let a line be a
// rule or a bare NEWLINE. The augmented start must stay last, because the constructor takes the
// last number as the accept production.
std::vector<production> make_productions() {
    return {
        {s::line, {s::rule, t::NEWLINE}},                                            // 0
        {s::rule, {s::collocation_rule}},                                            // 1
        {s::rule, {s::symbol_rule}},                                                 // 2
        {s::collocation_rule, {s::prefix, s::tokens, s::suffix}},                    // 3
        {s::symbol_rule, {s::symbol, s::space, t::EQUALS, s::space, s::symbol_pron}},  // 4
        {s::tokens, {s::tokens, t::SPACE, s::token}},                                // 5
        {s::tokens, {s::token}},                                                     // 6
        {s::prefix, {t::STAR}},                                                      // 7
        {s::prefix, {}},                                                             // 8
        {s::suffix, {t::STAR}},                                                      // 9
        {s::suffix, {}},                                                             // 10
        {s::token, {s::words}},                                                      // 11
        {s::token, {s::deletion, t::EQUALS, s::token_pron}},                         // 12
        {s::token, {s::substring, t::COLON, s::transcription}},                      // 13
        {s::words, {s::words, t::AND, s::word}},                                     // 14
        {s::words, {s::word}},                                                       // 15
        {s::word, {s::inline_rewrites, s::word_flags}},                              // 16
        {s::inline_rewrites, {s::inline_rewrites, s::inline_rewrite}},               // 17
        {s::inline_rewrites, {s::inline_rewrite}},                                   // 18
        {s::inline_rewrite, {s::inline_replacement}},                                // 19
        {s::inline_rewrite, {s::subpattern}},                                        // 20
        {s::inline_rewrite, {s::stress_mark}},                                       // 21
        {s::inline_replacement, {t::LPAREN, s::deletion, t::EQUALS, s::text_pron_repr, t::RPAREN}},  // 22
        {s::word_flags, {}},                                                         // 23
        {s::word_flags, {s::stressed_syl_numbers}},                                  // 24
        {s::word_flags, {s::unstressed_flag}},                                       // 25
        {s::word_flags, {s::initialism_flag}},                                       // 26
        {s::word_flags, {s::foreign_flag}},                                          // 27
        {s::word_flags, {s::initialism_flag, s::foreign_flag}},                      // 28
        {s::word_flags, {s::foreign_flag, s::initialism_flag}},                      // 29
        {s::word_flags, {s::native_flag}},                                           // 30
        {s::set, {t::LBRACE, s::set_elements, t::RBRACE}},                           // 31
        {s::set_elements, {s::set_elements, t::COMMA, s::set_element}},              // 32
        {s::set_elements, {s::set_element}},                                         // 33
        {s::set_element, {s::pattern}},                                              // 34
        {s::set_element, {}},                                                        // 35
        {s::pattern, {s::pattern, s::subpattern}},                                   // 36
        {s::pattern, {s::subpattern}},                                               // 37
        {s::subpattern, {s::substring}},                                             // 38
        {s::subpattern, {s::set}},                                                   // 39
        {s::symbol_pron, {s::spaced_symbol_pron}},                                   // 40
        {s::symbol_pron, {s::token_pron}},                                           // 41
        {s::token_pron, {s::token_pron, t::AND, s::word_pron}},                      // 42
        {s::token_pron, {s::word_pron}},                                             // 43
        {s::spaced_symbol_pron, {s::spaced_symbol_pron, t::SPACE, s::word_pron}},    // 44
        {s::spaced_symbol_pron, {s::word_pron, t::SPACE, s::word_pron}},             // 45
        {s::word_pron, {s::pron_repr, s::word_pron_flags}},                          // 46
        {s::pron_repr, {s::text_pron_repr}},                                         // 47
        {s::word_pron_flags, {}},                                                    // 48
        {s::word_pron_flags, {s::stressed_syl_numbers}},                             // 49
        {s::word_pron_flags, {s::unstressed_flag}},                                  // 50
        {s::word_pron_flags, {s::foreign_flag}},                                     // 51
        {s::text_pron_repr, {s::text_pron_repr, s::text_pron_repr_atom}},            // 52
        {s::text_pron_repr, {s::text_pron_repr_atom}},                               // 53
        {s::text_pron_repr_atom, {s::insertion}},                                    // 54
        {s::text_pron_repr_atom, {s::stress_mark}},                                  // 55
        {s::substring, {t::NATIVE_LETTERS}},                                         // 56
        {s::substring, {t::ENGLISH_LETTERS}},                                        // 57
        {s::symbol, {t::SYM}},                                                       // 58
        {s::deletion, {t::NATIVE_LETTERS}},                                          // 59
        {s::deletion, {t::ENGLISH_LETTERS}},                                         // 60
        {s::insertion, {t::NATIVE_LETTERS}},                                         // 61
        {s::stress_mark, {t::PLUS}},                                                 // 62
        {s::stressed_syl_numbers, {s::stressed_syl_numbers, s::stressed_syl_number}},  // 63
        {s::stressed_syl_numbers, {s::stressed_syl_number}},                         // 64
        {s::stressed_syl_number, {t::STRESSED_SYL_NUMBER}},                          // 65
        {s::unstressed_flag, {t::UNSTRESSED}},                                       // 66
        {s::initialism_flag, {t::INITIALISM}},                                       // 67
        {s::foreign_flag, {t::FOREIGN}},                                             // 68
        {s::native_flag, {t::NATIVE}},                                               // 69
        {s::transcription, {t::X_SAMPA}},                                            // 70
        {s::line, {t::NEWLINE}},                                                     // 71
        {s::space, {}},                                                              // 72
        {s::space, {t::SPACE}},                                                      // 73
        {s::accept, {s::line}},                                                      // augmented start
    };
}

// Symbol ids below terminal_count are terminals and the non-terminals come after them; the goto
// table relies on this when it subtracts terminal_count.
bool is_terminal(int symbol) { return symbol < s::terminal_count; }

// An LR(0) item: a production and the position of the dot in it.
using item_t = std::pair<int, int>;
using kernel_t = std::vector<item_t>;

// Holds what the table construction needs from the grammar: productions grouped by left side,
// which non-terminals can derive nothing, and the terminals each non-terminal can start with.
struct analysis {
    const std::vector<production>& productions;
    std::vector<std::vector<int>> by_lhs;  // production numbers of each non-terminal
    std::vector<bool> nullable;
    std::vector<terminal_set> first;  // of each non-terminal

    explicit analysis(const std::vector<production>& p)
        : productions(p), by_lhs(s::count), nullable(s::count, false), first(s::count, 0) {
        for (std::size_t i = 0; i < p.size(); ++i) by_lhs[static_cast<std::size_t>(p[i].lhs)].push_back(static_cast<int>(i));
        // Repeats over all productions until a pass changes nothing. Take prefix → STAR, which
        // gives first[prefix] = {STAR}, and prefix → (empty), which leaves all_nullable true and
        // makes prefix nullable. Then collocation_rule → prefix tokens suffix adds FIRST(prefix)
        // and, since prefix is nullable, goes on to add FIRST(tokens).
        for (bool changed = true; changed;) {
            changed = false;
            for (const production& prod : p) {
                const auto lhs = static_cast<std::size_t>(prod.lhs);
                // Starting from the current set means sets only grow, which is why the loop ends.
                terminal_set f = first[lhs];
                bool all_nullable = true;
                for (int symbol : prod.rhs) {
                    if (is_terminal(symbol)) {
                        f |= bit(symbol);
                        all_nullable = false;
                        break;
                    }
                    // A non-terminal adds its FIRST set; the scan goes past it only when it is
                    // nullable.
                    f |= first[static_cast<std::size_t>(symbol)];
                    if (!nullable[static_cast<std::size_t>(symbol)]) {
                        all_nullable = false;
                        break;
                    }
                }
                if (f != first[lhs] || (all_nullable && !nullable[lhs])) {
                    first[lhs] = f;
                    if (all_nullable) nullable[lhs] = true;
                    changed = true;
                }
            }
        }
    }

    // FIRST of the rest of a production after position, followed by the lookaheads.
    terminal_set first_of_rest(const production& prod, std::size_t position, terminal_set follow) const {
        terminal_set f = 0;
        for (; position < prod.rhs.size(); ++position) {
            const int symbol = prod.rhs[position];
            if (is_terminal(symbol)) return f | bit(symbol);
            f |= first[static_cast<std::size_t>(symbol)];
            if (!nullable[static_cast<std::size_t>(symbol)]) return f;
        }
        return f | follow;
    }

    // The items of a kernel with their lookaheads, closed over the productions.
    std::map<item_t, terminal_set> closure(const std::map<item_t, terminal_set>& kernel) const {
        std::map<item_t, terminal_set> items = kernel;
        std::vector<item_t> pending;
        for (const auto& entry : kernel) pending.push_back(entry.first);
        while (!pending.empty()) {
            const item_t current = pending.back();
            pending.pop_back();
            const production& prod = productions[static_cast<std::size_t>(current.first)];
            const auto dot = static_cast<std::size_t>(current.second);
            // A completed item, or one whose dot stands before a terminal, predicts no
            // productions.
            if (dot >= prod.rhs.size() || is_terminal(prod.rhs[dot])) continue;
            // Each production of the non-terminal after the dot is predicted with the terminals
            // that can follow that non-terminal here.
            const terminal_set follow = first_of_rest(prod, dot + 1, items[current]);
            for (int next : by_lhs[static_cast<std::size_t>(prod.rhs[dot])]) {
                auto [it, inserted] = items.try_emplace(item_t{next, 0}, 0);
                // An item goes back on the stack whenever its set grows, so the growth also
                // reaches the items it predicts.
                if (inserted || (it->second | follow) != it->second) {
                    it->second |= follow;
                    pending.push_back(it->first);
                }
            }
        }
        return items;
    }
};

}  // namespace

const std::vector<production>& grammar::productions() {
    static const std::vector<production> list = make_productions();
    return list;
}

// A function-local static is initialised once even when first calls run concurrently; if
// construction throws, the next call tries again.
const grammar& grammar::tables() {
    static const grammar built;
    return built;
}

grammar::grammar() {
    const std::vector<production>& prods = productions();
    const analysis a(prods);
    const int accept_production = static_cast<int>(prods.size()) - 1;

    // The LR(0) automaton: states by their kernels, and the transitions.
    std::vector<kernel_t> kernels{{item_t{accept_production, 0}}};
    // Maps each kernel to its state number, so that transitions reaching the same item set share
    // one state.
    std::map<kernel_t, int> state_of{{kernels[0], 0}};
    std::vector<std::map<int, int>> transitions;
    // Uses an index loop because new kernels are appended while it runs, and each of them still
    // gets its turn.
    for (std::size_t state = 0; state < kernels.size(); ++state) {
        std::map<item_t, terminal_set> kernel;
        // Lookaheads play no part in forming the LR(0) states, so the kernel is closed with empty
        // sets.
        for (const item_t& i : kernels[state]) kernel.emplace(i, 0);
        std::map<int, kernel_t> next;
        for (const auto& [i, unused] : a.closure(kernel)) {
            const production& prod = prods[static_cast<std::size_t>(i.first)];
            if (static_cast<std::size_t>(i.second) < prod.rhs.size())
                next[prod.rhs[static_cast<std::size_t>(i.second)]].push_back(item_t{i.first, i.second + 1});
        }
        std::map<int, int> moves;
        for (auto& [symbol, target] : next) {
            // Sorting makes an item set compare equal as a map key whatever order its items
            // arrived in.
            std::sort(target.begin(), target.end());
            auto [it, inserted] = state_of.try_emplace(target, static_cast<int>(kernels.size()));
            if (inserted) kernels.push_back(target);
            moves[symbol] = it->second;
        }
        transitions.push_back(std::move(moves));
    }
    state_count_ = kernels.size();

    // Lookaheads of the kernel items, propagated along the transitions until
    // nothing changes (the LALR(1) lookaheads).
    std::vector<std::map<item_t, terminal_set>> lookaheads(state_count_);
    for (std::size_t state = 0; state < state_count_; ++state)
        for (const item_t& i : kernels[state]) lookaheads[state].emplace(i, 0);
    // Only the accept item is seeded, with END_OF_INPUT after a whole line; every other lookahead
    // derives from this seed and the FIRST sets.
    lookaheads[0][item_t{accept_production, 0}] = bit(t::END_OF_INPUT);
    // Each pass closes every state's kernel with its current lookaheads. It then ORs each item's
    // lookaheads into the advanced item in the state its next symbol leads to. The sets only grow,
    // so the loop stops.
    for (bool changed = true; changed;) {
        changed = false;
        for (std::size_t state = 0; state < state_count_; ++state) {
            for (const auto& [i, follow] : a.closure(lookaheads[state])) {
                const production& prod = prods[static_cast<std::size_t>(i.first)];
                if (static_cast<std::size_t>(i.second) >= prod.rhs.size()) continue;
                // at cannot miss here, since the closure holds the same items as when the
                // transitions were built.
                const int target = transitions[state].at(prod.rhs[static_cast<std::size_t>(i.second)]);
                terminal_set& into = lookaheads[static_cast<std::size_t>(target)][item_t{i.first, i.second + 1}];
                if ((into | follow) != into) {
                    into |= follow;
                    changed = true;
                }
            }
        }
    }

    // Both tables are flat, with one row per state: terminal_count action slots and
    // nonterminal_count goto slots, where -1 means no goto.
    actions_.assign(state_count_ * s::terminal_count, action{});
    gotos_.assign(state_count_ * nonterminal_count, -1);
    // Writing the same action twice is allowed. A different action into a slot whose kind is not
    // error is a shift/reduce or reduce/reduce conflict and raises logic_error, so a grammar edit
    // that breaks LALR(1) fails when the tables are first built.
    auto set_action = [this](std::size_t state, int terminal, action act) {
        // Rows are laid out one after another: state 3, terminal 5 is slot 3 * terminal_count + 5.
        action& slot = actions_[state * s::terminal_count + static_cast<std::size_t>(terminal)];
        if (slot.kind != action::error && (slot.kind != act.kind || slot.target != act.target))
            throw std::logic_error("The user dictionary grammar is not LALR(1)");
        slot = act;
    };
    for (std::size_t state = 0; state < state_count_; ++state) {
        for (const auto& [symbol, target] : transitions[state]) {
            // Transitions on terminals become shifts into the target state; those on non-terminals
            // fill the goto table.
            if (is_terminal(symbol))
                set_action(state, symbol, action{action::shift, static_cast<std::uint16_t>(target)});
            else
                gotos_[state * nonterminal_count + static_cast<std::size_t>(symbol - s::terminal_count)] = target;
        }
        // Completed items reduce by their production on each lookahead terminal; the completed
        // accept item accepts instead.
        for (const auto& [i, follow] : a.closure(lookaheads[state])) {
            const production& prod = prods[static_cast<std::size_t>(i.first)];
            if (static_cast<std::size_t>(i.second) < prod.rhs.size()) continue;
            for (int terminal = 0; terminal < s::terminal_count; ++terminal) {
                if (!(follow & bit(terminal))) continue;
                if (i.first == accept_production)
                    set_action(state, terminal, action{action::accept, 0});
                else
                    set_action(state, terminal, action{action::reduce, static_cast<std::uint16_t>(i.first)});
            }
        }
    }
}

}  // namespace Orvanel::userdict
