/*
 * Compiles one rule file. parse_rules pulls tokens from the lexer, drops SKIP tokens, hands each
 * "\s" section to read_word_list and feeds every other token to rule_parser. After each NEWLINE it
 * also feeds END_OF_INPUT, so the line is either accepted or abandoned, and then it clears the
 * error flag. rule_parser is a table-driven LR(1) shift-reduce parser whose stack pairs states
 * with values. reduce builds each production's rule_list from the values of its parts. Production
 * 0 moves an accepted line's alternatives into the caller's rules_ and checks the file-wide step
 * total. product, append and unite enforce the per-line limits by setting error_, which makes
 * production 0 discard the line.
 */
#include "language/userdict/parser.hpp"

#include <memory>
#include <stdexcept>
#include <utility>
#include <variant>
#include <vector>

#include "language/userdict/grammar.hpp"

namespace Orvanel::userdict {

namespace {

namespace s = symbol_id;
namespace t = token_type;

// A token for a terminal, the alternatives for most non-terminals, nothing for
// "line" and "space".
using value_t = std::variant<std::monostate, token, rule_list>;

// The number of step references a list holds, which is the quantity limited by line_steps and
// file_steps.
std::size_t step_count(const rule_list& list) {
    std::size_t n = 0;
    for (const rule& r : list) n += r.steps.size();
    return n;
}

// A list with one alternative made of one step, built from args.
template <class Step, class... Args>
rule_list one(Args&&... args) {
    return rule_list{rule{{std::make_shared<const Step>(std::forward<Args>(args)...)}}};
}

// Example: "/-3" arrives as {'-','3'} and gives -3; "/2" gives 2.
std::int32_t syllable_number(const code_points& text) {
    // The lexer gives one digit 1..9, with a minus sign before it when counted from the end.
    const bool from_end = text.size() == 2 && text[0] == '-';
    const auto digit = static_cast<std::int32_t>(text.back() - '0');
    return from_end ? -digit : digit;
}

// Parses one line at a time with the grammar's tables and builds every
// production's value; accepted lines add their alternatives to the rules.
class rule_parser {
public:
    // The reserve covers the push limit, so the stack never reallocates; it always starts with the
    // start-state entry.
    rule_parser(rule_list& rules, const parse_limits& limits) : rules_(rules), limits_(limits) {
        stack_.reserve(parser_stack_size);
        clear_stack();
    }

    void feed(token tok);
    void clear_error() noexcept { error_ = false; }

private:
    struct entry {
        int state;
        value_t value;
    };

    void clear_stack() {
        stack_.clear();
        stack_.push_back(entry{grammar::start_state, {}});
    }
    // False, with the stack emptied, when the entry would not fit.
    bool push(int state, value_t value) {
        // Callers treat false as "drop the current token": the shift at 499 ignores it, and the
        // reduce at 509 returns.
        if (stack_.size() >= parser_stack_size) {
            clear_stack();
            return false;
        }
        stack_.push_back(entry{state, std::move(value)});
        return true;
    }

    value_t reduce(int production_number, std::vector<value_t>& parts);

    // The operations on alternatives. A result beyond the limits of a line marks
    // the line as failed and is left empty.
    rule_list product(rule_list a, rule_list b);
    rule_list append(rule_list list, std::shared_ptr<const correction> step);
    rule_list unite(rule_list a, rule_list b);
    // The flag stays set for the rest of the line and is cleared by parse_rules only after
    // END_OF_INPUT.
    bool too_large(std::size_t alternatives, std::size_t steps) {
        if (alternatives <= limits_.line_alternatives && steps <= limits_.line_steps) return false;
        error_ = true;
        return true;
    }

    rule_list& rules_;
    const parse_limits limits_;
    // Running total of the steps of every accepted line; production 0 keeps it at or below
    // limits_.file_steps.
    std::size_t file_steps_ = 0;
    bool error_ = false;
    std::vector<entry> stack_;
};

void rule_parser::feed(token tok) {
    // Tokens outside the grammar (a word-list end outside a section) are syntax errors.
    if (tok.type < 0 || tok.type >= s::terminal_count) {
        error_ = true;
        return;
    }
    const grammar& tables = grammar::tables();
    const auto& productions = grammar::productions();
    // One token can trigger several reductions before it is shifted, accepted or rejected.
    for (;;) {
        const grammar::action act = tables.get_action(stack_.back().state, tok.type);
        switch (act.kind) {
            case grammar::action::shift:
                push(act.target, std::move(tok));
                return;
            case grammar::action::reduce: {
                const production& prod = productions[act.target];
                const std::size_t n = prod.rhs.size();
                std::vector<value_t> parts;
                parts.reserve(n);
                // Moves the top n values out in stack order, so parts[0] is the production's first
                // symbol; an empty production pops nothing.
                for (std::size_t i = stack_.size() - n; i < stack_.size(); ++i) parts.push_back(std::move(stack_[i].value));
                stack_.resize(stack_.size() - n);
                value_t made = reduce(act.target, parts);
                if (!push(tables.get_goto(stack_.back().state, prod.lhs), std::move(made))) return;
                break;
            }
            case grammar::action::accept:
                clear_stack();
                return;
            case grammar::action::error:
                // The end of a line that cannot be completed fails the line;
                // any other token that does not fit is dropped.
                if (tok.type == t::END_OF_INPUT)
                    clear_stack();
                else
                    error_ = true;
                return;
        }
    }
}

// An empty list acts as "no factor", not as an empty set, so empty parts leave the other operand
// unchanged. Example: 2 alternatives of 3 steps times 3 alternatives of 1 step give 6 alternatives
// and 3*6+2*3 = 24 steps, that is, 6 alternatives of 4 steps each.
rule_list rule_parser::product(rule_list a, rule_list b) {
    if (b.empty()) return a;
    if (a.empty()) return b;
    if (too_large(a.size() * b.size(), b.size() * step_count(a) + a.size() * step_count(b))) return {};
    rule_list result;
    result.reserve(a.size() * b.size());
    for (const rule& x : a) {
        for (const rule& y : b) {
            rule combined;
            combined.steps.reserve(x.steps.size() + y.steps.size());
            combined.steps.insert(combined.steps.end(), x.steps.begin(), x.steps.end());
            combined.steps.insert(combined.steps.end(), y.steps.begin(), y.steps.end());
            result.push_back(std::move(combined));
        }
    }
    return result;
}

// The same step pointer is shared by every alternative; the cost counted is one reference per
// alternative.
rule_list rule_parser::append(rule_list list, std::shared_ptr<const correction> step) {
    if (list.empty()) return rule_list{rule{{std::move(step)}}};
    if (too_large(list.size(), step_count(list) + list.size())) return {};
    for (rule& r : list) r.steps.push_back(step);
    return list;
}

rule_list rule_parser::unite(rule_list a, rule_list b) {
    // The alternatives of a come first, then those of b.
    if (too_large(a.size() + b.size(), step_count(a) + step_count(b))) return {};
    a.insert(a.end(), std::make_move_iterator(b.begin()), std::make_move_iterator(b.end()));
    return a;
}

value_t rule_parser::reduce(int production_number, std::vector<value_t>& parts) {
    // Moves the value out, so each index is read only once per reduction.
    auto list = [&parts](std::size_t i) { return std::get<rule_list>(std::move(parts[i])); };
    auto text = [&parts](std::size_t i) -> const code_points& { return std::get<token>(parts[i]).text; };
    auto start = [] { return std::make_shared<const start_of_token>(); };
    auto end = [] { return std::make_shared<const end_of_token>(); };
    auto break_word = [] { return std::make_shared<const word_break>(); };

    switch (production_number) {
        // A line that set error_ anywhere is dropped whole. The subtraction cannot wrap because
        // file_steps_ never exceeds file_steps, and throwing here aborts the entire file.
        case 0: {
            // line ::= rule NEWLINE
            if (error_) return {};
            rule_list accepted = list(0);
            const std::size_t steps = step_count(accepted);
            if (steps > limits_.file_steps - file_steps_)
                throw std::length_error("The user dictionary file holds too many rules");
            file_steps_ += steps;
            rules_.insert(rules_.end(), std::make_move_iterator(accepted.begin()),
                          std::make_move_iterator(accepted.end()));
            return {};
        }
        case 3: return product(product(list(0), list(1)), list(2));
        // Surrounds the product of parts 0 and 4 with a start-of-token step in front and an
        // end-of-token step at the end.
        case 4: return append(product(product(rule_list{rule{{start()}}}, list(0)), list(4)), end());
        case 5: return product(append(append(list(0), end()), start()), list(2));
        case 7:
        case 9:
        case 23:
        // Empty lists, which product and append treat as absent.
        case 48: return rule_list{};
        case 8: return rule_list{rule{{start()}}};
        case 10: return rule_list{rule{{end()}}};
        case 12:
        case 13:
        case 16:
        case 17:
        case 28:
        case 29:
        case 36:
        case 46:
        case 52:
        // Only the first and last parts are combined; any parts between them contribute nothing.
        case 63: return product(list(0), list(parts.size() - 1));
        case 14:
        case 42:
        case 44:
        // A word-break step goes between parts 0 and 2.
        case 45: return product(append(list(0), break_word()), list(2));
        case 22: return product(list(1), list(3));
        case 31: return list(1);
        case 32: return unite(list(0), list(2));
        case 35: return one<empty_string>();
        case 56:
        case 57: return one<substring>(text(0));
        case 58: return one<symbol>(text(0).front());
        case 59:
        case 60: return one<deletion>(text(0));
        case 61: return one<insertion>(text(0));
        case 62: return one<stress_mark>();
        case 65: return one<stressed_syl_number>(syllable_number(text(0)));
        case 66: return one<unstressed_flag>();
        case 67: return one<initialism_flag>();
        case 68: return one<foreign_flag>();
        case 69: return one<native_flag>();
        case 70: return one<word_transcription>(to_utf8(text(0)));
        case 71:
        case 72:
        case 73: return {};
        default:
            // A production of one part passes its value on.
            return std::move(parts.at(0));
    }
}

}  // namespace

parse_result parse_rules(const language_info& info, std::span<const std::uint32_t> input,
                         const parse_limits& limits) {
    lexer source(info, input);
    parse_result result;
    rule_parser parser(result.rules, limits);
    while (std::optional<token> next = source.next_token()) {
        if (next->type == t::SKIP) continue;
        // The assignment replaces any earlier section, so only the last word-list section's
        // entries remain.
        if (next->type == t::WORD_LIST_START) {
            result.words = read_word_list(source);
            continue;
        }
        const bool line_end = next->type == t::NEWLINE;
        parser.feed(std::move(*next));
        // END_OF_INPUT completes the line, and clearing the error lets the next line start clean.
        if (line_end) {
            parser.feed(token{t::END_OF_INPUT, {}});
            parser.clear_error();
        }
    }
    return result;
}

// An entry must be the three adjacent tokens native letters, "=", native letters. Any other token
// in between is consumed and abandons that entry, and try_emplace keeps the first replacement
// given for a word.
word_list read_word_list(lexer& source) {
    word_list words;
    for (;;) {
        std::optional<token> next = source.next_token();
        if (!next || next->type == t::WORD_LIST_END) return words;
        if (next->type != t::NATIVE_LETTERS) continue;
        std::string word = to_utf8(next->text);
        next = source.next_token();
        if (!next) continue;
        if (next->type != t::EQUALS) continue;
        next = source.next_token();
        if (!next) continue;
        if (next->type != t::NATIVE_LETTERS) continue;
        words.try_emplace(std::move(word), to_utf8(next->text));
    }
}

}  // namespace Orvanel::userdict
