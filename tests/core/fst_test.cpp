/*
 * Tests the cascaded finite-state transducer fst. Test helpers turn text descriptions into the
 * binary file format, fst::from_bytes or a path loads it, and translate passes the input through
 * each part in turn. The search tests fix the order in which arcs are tried, how final states,
 * epsilon arcs and the any symbol behave, and that backtracking ends. The file tests cover symbol
 * table ids, the optional part count and refused files. The translate tests cover the accepted
 * input iterators and output adaptors.
 */
#include "core/fst.hpp"

#include <list>
#include <sstream>

#include <gtest/gtest.h>

#include "support/fst_writer.hpp"
#include "support/temp_folder.hpp"
#include "support/utterance_builder.hpp"

namespace Orvanel {
namespace {

using test::fst_file;

// Each part is a text description written into bytes by fst_file, so every test here also
// exercises the loader.
fst load(std::initializer_list<std::string_view> parts) { return fst::from_bytes(fst_file(parts)); }

// Splits on whitespace; an empty or blank string yields no symbols at all.
std::vector<std::string> split(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

std::string join(const std::vector<std::string>& words) {
    std::string text;
    for (const auto& w : words) text += (text.empty() ? "" : " ") + w;
    return text;
}

// The output texts joined by blanks, or "rejected".
std::string run(const fst& f, const std::string& input) {
    const auto symbols = split(input);
    std::vector<std::string> out;
    // A rejected translation must not have written anything to the output iterator; this is
    // checked on every call made through run.
    if (!f.translate(symbols.begin(), symbols.end(), std::back_inserter(out))) {
        EXPECT_TRUE(out.empty());
        return "rejected";
    }
    // An accepted translation with no output gives "", which stays distinct from "rejected".
    return join(out);
}

struct translation_case {
    const char* input;
    const char* expected;
};

void expect_translations(const fst& f, std::initializer_list<translation_case> cases) {
    for (const auto& c : cases) EXPECT_EQ(run(f, c.input), c.expected) << "input: " << c.input;
}

TEST(FstSearch, SameInputArcsInFileOrderThenEpsilon) {
    const fst f = load({R"(
        symbols: a b c d A1 A2 E EA B C D
        final: 3
        0 -> 2 -:E
        0 -> 1 a:A1
        0 -> 4 a:A2
        1 -> 3 b:B
        4 -> 3 c:C
        2 -> 5 a:EA
        5 -> 3 d:D
    )"});
    // The epsilon arc 0->2 is listed first, yet the two 'a' arcs are tried before it, in file
    // order. "a b" succeeds through 1, and "a c" fails at 1 and then succeeds through 4. "a d"
    // succeeds only along 0-eps->2-a->5-d->3, giving "E EA D".
    expect_translations(f, {
                               {"a b", "A1 B"},
                               {"a c", "A2 C"},
                               {"a d", "E EA D"},
                               {"a", "rejected"},
                               {"a b b", "rejected"},
                               {"b", "rejected"},
                               {"", "rejected"},
                           });
}

TEST(FstSearch, FinalStatesEpsilonArcsAndTheAnySymbol) {
    // A final state reached before the end goes on; at the end a final state
    // wins over its epsilon arcs; epsilon arcs continue without consuming.
    const fst eps = load({R"(
        symbols: a b
        final: 1 3
        0 -> 1 a:a
        1 -> 2 -:b
        2 -> 3 a:a
    )"});
    // "a" ends in final state 1 without taking its epsilon arc, giving "a". For "a a", state 1 is
    // final but input remains, so the epsilon arc writes b and 2->3 consumes the second a, giving
    // "a b a".
    expect_translations(eps, {{"a", "a"}, {"a a", "a b a"}, {"a a a", "rejected"}, {"b", "rejected"}});

    // Texts outside the table get the any id and only any-arcs take them; an
    // any output copies the text.
    const fst copy = load({R"(
        symbols: a b c x y
        final: 2
        0 -> 1 a:x
        0 -> 2 a:y
        1 -> 2 b:b
        2 -> 2 *:*
    )"});
    // "a" gives y: 0->1 (x) is tried first, but state 1 is not final at the end, so the search
    // backtracks to 0->2 (y). "q" is outside the table and only the *:* arc takes it. "c" is in
    // the table, so *:* refuses it and "a b c" is rejected.
    expect_translations(copy, {
                                  {"a", "y"},
                                  {"a b", "x b"},
                                  {"a q", "y q"},
                                  {"a b q r", "x b q r"},
                                  {"a b c", "rejected"},
                                  {"q", "rejected"},
                              });

    // The start state being final never accepts an empty input.
    const fst start_final = load({"symbols: a\nfinal: 0\n0 -> 0 a:a"});
    // The empty input is rejected even though the start state is final.
    expect_translations(start_final, {{"", "rejected"}, {"a", "a"}, {"a a", "a a"}});

    // A part without states accepts nothing.
    const fst no_states = load({"symbols: a\nstates: 0"});
    expect_translations(no_states, {{"a", "rejected"}});
}

TEST(FstSearch, EpsilonCopyCopiesTheSymbolUnderTheCursor) {
    const fst before = load({"symbols: a\nfinal: 2\n0 -> 1 -:*\n1 -> 2 *:-\n1 -> 2 a:-"});
    // 0->1 writes the symbol under the cursor without consuming it, then 1->2 consumes it and
    // writes nothing. "zz" is outside the table, so the *:- arc takes it.
    expect_translations(before, {{"a", "a"}, {"zz", "zz"}});
    // At the end of the input there is nothing under the cursor: nothing is written.
    const fst at_end = load({"symbols: a\nfinal: 2\n0 -> 1 a:a\n1 -> 2 -:*"});
    // After 0->1 consumes "a", the epsilon copy at 1->2 writes nothing, so the output is just "a".
    expect_translations(at_end, {{"a", "a"}});
}

TEST(FstSearch, BacktrackingEndsOnAHeavilyAmbiguousTransducer) {
    // Every state offers two ways on for "a", and no path accepts: a plain
    // depth-first search would try 2^80 paths.
    std::string description = "symbols: a b\nfinal: 80\n";
    for (int i = 0; i < 80; ++i) {
        description += std::to_string(i) + " -> " + std::to_string(i + 1) + " -:-\n";
        description += std::to_string(i) + " -> " + std::to_string(i + 1) + " a:a\n";
        description += std::to_string(i) + " -> " + std::to_string(i + 1) + " a:b\n";
    }
    const fst f = load({description});
    std::vector<std::string> input(80, "a");
    input.push_back("b");
    std::vector<std::string> out;
    EXPECT_FALSE(f.translate(input.begin(), input.end(), std::back_inserter(out)));
    input.pop_back();
    // out was not cleared after the rejected call, so the all-"a" result below also shows that the
    // rejection wrote nothing. The a:a arcs come before a:b and epsilon in file order, so the
    // first accepted path copies each "a".
    EXPECT_TRUE(f.translate(input.begin(), input.end(), std::back_inserter(out)));
    EXPECT_EQ(out, std::vector<std::string>(80, "a"));
}

TEST(FstCascade, EachPartReadsThePreviousOutputWithItsOwnIds) {
    const auto first = "symbols: a b\nfinal: 1\n0 -> 1 *:*\n0 -> 1 a:b";
    const auto second = "symbols: z b\nfinal: 1\n0 -> 1 *:*\n0 -> 1 b:z";
    const auto rejects_z = "symbols: z\nfinal: 1\n0 -> 1 *:*";
    const auto empties = "symbols: a\nfinal: 1\n0 -> 1 a:-";
    const fst two = load({first, second});
    ASSERT_EQ(two.parts().size(), 2u);
    // "a" is in the first table, so *:* refuses it and a:b writes "b". "b" is in the second table,
    // where b:z turns it into "z". "q" is outside both tables and is copied twice. "b" as input
    // has no arc in the first part, so it is rejected.
    expect_translations(two, {{"a", "z"}, {"q", "q"}, {"b", "rejected"}});

    std::vector<std::string> kept{"keep"};
    const std::vector<std::string> a{"a"};
    // The third part has "z" in its table and only a *:* arc, so it rejects the "z" that the first
    // two parts produce. kept still holds only its earlier entry.
    EXPECT_FALSE(load({first, second, rejects_z}).translate(a.begin(), a.end(), std::back_inserter(kept)));
    EXPECT_EQ(kept, std::vector<std::string>{"keep"});
    // A part that accepts with an empty output hands the next part nothing.
    EXPECT_FALSE(load({empties, first}).translate(a.begin(), a.end(), std::back_inserter(kept)));
    // A single part with an empty output still accepts, giving "".
    EXPECT_EQ(run(load({empties}), "a"), "");
}

TEST(FstFile, PartCountIsOptional) {
    const auto part = test::parse_fst_part("symbols: a\nfinal: 1\n0 -> 1 a:a");
    // The same part must load the same way whether or not fst_file writes a part count.
    for (bool write_count : {false, true}) {
        const fst f = fst::from_bytes(fst_file({part}, write_count));
        EXPECT_EQ(f.parts().size(), 1u);
        EXPECT_EQ(run(f, "a"), "a");
    }
    // Bytes after the last part are ignored.
    EXPECT_EQ(fst::from_bytes(fst_file({part}) + "trailing").parts().size(), 1u);
}

TEST(FstFile, SymbolTablePairSwapAndIds) {
    struct row {
        std::vector<std::string> names;
        std::vector<std::string> table;
        std::vector<std::pair<std::string, int>> ids;
    };
    // Ids are the table position plus 2: in the first row a, b and c get 2, 3 and 4. A text kept
    // more than once resolves to its last position, as a gets 5 in {a, b, c, a}. With an empty
    // table, "a" gets 1.
    const row rows[] = {
        {{"a", "b", "c", "c"}, {"a", "b", "c"}, {{"a", 2}, {"b", 3}, {"c", 4}}},
        {{"a", "b", "c", "d", "c"}, {"a", "b", "d", "c"}, {{"d", 4}, {"c", 5}}},
        {{"a", "b", "c", "d", "e", "c"}, {"a", "b", "d", "c", "e"}, {{"c", 5}, {"e", 6}}},
        {{"a", "b", "c", "d", "c", "e", "f"}, {"a", "b", "d", "c", "f", "e"}, {{"f", 6}, {"e", 7}}},
        {{"x", "y", "z", "z", "z"}, {"x", "y", "z"}, {{"z", 4}}},
        {{"a", "b", "c", "a"}, {"a", "b", "c", "a"}, {{"a", 5}, {"c", 4}}},
        {{"a", "b", "a", "c", "a"}, {"a", "b", "c", "a"}, {{"a", 5}, {"b", 3}, {"c", 4}}},
        {{"c", "c", "c"}, {"c", "c", "c"}, {{"c", 4}}},
        {{}, {}, {{"a", 1}}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(join(r.names));
        test::fst_part_record part;
        part.symbols = r.names;
        // One default state keeps the part loadable, so only the symbol table is under test.
        part.states.resize(1);
        const fst f = fst::from_bytes(fst_file({part}));
        EXPECT_EQ(f.parts()[0].symbols, r.table);
        for (const auto& [text, id] : r.ids) EXPECT_EQ(fst::symbol_id(f.parts()[0], text), id) << text;
        EXPECT_EQ(fst::symbol_id(f.parts()[0], "absent"), fst::any);
    }
}

TEST(FstFile, MalformedFilesGetTheFormatMessage) {
    auto expect_refused = [](const std::string& bytes, const std::string& what) {
        try {
            fst::from_bytes(bytes);
            ADD_FAILURE() << what << ": loaded";
        } catch (const file_format_error& e) {
            EXPECT_STREQ(e.what(), "Incorrect format of the fst file") << what;
        }
    };
    // Cut inside every field of a two-part file; only the cut right after the
    // first part leaves a valid (one-part) file.
    const auto first = test::parse_fst_part("symbols: ab c\nfinal: 1\n0 -> 1 ab:c\n0 -> 1 c:-\n1 -> 0 c:c");
    const auto second = test::parse_fst_part("symbols: c\nfinal: 0\n0 -> 0 c:c");
    const std::string whole = fst_file({first, second});
    // first_size is where a one-part file without a count would end; the cut at that length is the
    // one left out.
    const std::size_t first_size = fst_file({first}, false).size();
    for (std::size_t size = 0; size < whole.size(); ++size) {
        if (size != first_size) expect_refused(whole.substr(0, size), "cut at " + std::to_string(size));
    }

    struct row {
        const char* what;
        const char* description;
    };
    // Epsilon cycles are refused wherever they lie, including the one between states 2 and 3 that
    // no arc from the start reaches.
    const row rows[] = {
        {"target out of range", "symbols: a\nstates: 2\n0 -> 2 a:a"},
        {"input id beyond the table", "symbols: a\nfinal: 1\n0 -> 1 #3:a"},
        {"output id beyond the table", "symbols: a b\nfinal: 1\n0 -> 1 a:#4"},
        {"arcs not sorted by input", "symbols: a b\nfinal: 1\n0 -> 1 b:b\n0 -> 1 a:a"},
        {"epsilon after a symbol", "symbols: a\nfinal: 1\n0 -> 1 a:a\n0 -> 1 -:a"},
        {"epsilon loop", "symbols: a\nfinal: 0\n0 -> 0 -:a"},
        {"epsilon cycle", "symbols: a\nfinal: 2\n0 -> 1 a:a\n1 -> 2 -:-\n2 -> 3 -:a\n3 -> 1 -:-"},
        {"unreachable epsilon cycle", "symbols: a\nfinal: 1\n0 -> 1 a:a\n2 -> 3 -:-\n3 -> 2 -:-"},
    };
    for (const auto& r : rows) expect_refused(fst_file({r.description}), r.what);

    // Counts the file does not back with bytes are refused before anything is
    // allocated from them.
    test::byte_writer symbols;
    symbols.u16(0xffff).str("a").str("b");
    expect_refused(symbols.bytes(), "symbol count");
    test::byte_writer states;
    states.u16(0).u32(0xffffffff).u8(1).u32(0);
    expect_refused(states.bytes(), "state count");
    test::byte_writer arcs;
    arcs.u16(0).u32(1).u8(1).u32(0x20000000).u32(0).u16(1).u16(1);
    expect_refused(arcs.bytes(), "arc count");
    expect_refused(fst_file({"symbols: a\nfinal: 0"}, false) + std::string(1, '\x05'), "part count");
}

TEST(FstFile, SymbolTableLimit) {
    test::fst_part_record part;
    part.states.resize(1);
    for (int i = 0; i < 65534; ++i) part.symbols.push_back("s" + std::to_string(i));
    const fst full = fst::from_bytes(fst_file({part}));
    // 65534 entries take ids 2 to 65535, so "s65533" gets 65533 + 2, the largest 16-bit value. One
    // more entry is refused.
    EXPECT_EQ(fst::symbol_id(full.parts()[0], "s65533"), 65535);
    part.symbols.push_back("one too many");
    EXPECT_THROW(fst::from_bytes(fst_file({part})), file_format_error);
}

TEST(FstFile, LoadsFromAPath) {
    test::temp_folder t;
    const auto path = t.write("lower.fst", fst_file({"symbols: A a\nfinal: 1\n0 -> 1 A:a"}));
    // The file holds one part that maps "A" to "a".
    EXPECT_EQ(run(fst(path), "A"), "a");
    try {
        fst missing(t / "missing.fst");
        ADD_FAILURE() << "loaded";
    } catch (const io::open_error& e) {
        EXPECT_EQ(e.what(), "Unable to open " + t / "missing.fst");
    }
    // An empty file opens, but then fails as a format error rather than an open_error.
    EXPECT_THROW(fst(t.write("empty.fst", "")), file_format_error);
}

// Copies every symbol, rejects "!": for the input and output forms.
fst copier() { return load({"symbols: !\nfinal: 0 1\n0 -> 1 *:*\n1 -> 1 *:*"}); }

TEST(FstTranslate, InputForms) {
    const fst f = copier();
    std::vector<std::string> out;

    const std::string text = "h\xc3\xa9\xe2\x82\xac";  // h, e acute, euro sign
    // A utf8::iterator over a std::string yields code points. Each one comes out as its own UTF-8
    // text, so the multibyte letters stay whole.
    EXPECT_TRUE(f.translate(utf8::iterator(text.begin(), text.begin(), text.end()),
                            utf8::iterator(text.end(), text.begin(), text.end()), std::back_inserter(out)));
    EXPECT_EQ(out, (std::vector<std::string>{"h", "\xc3\xa9", "\xe2\x82\xac"}));

    const std::string bad = "a\xc3";
    // A string ending partway through a multibyte sequence throws utf8::exception.
    EXPECT_THROW(f.translate(utf8::iterator(bad.begin(), bad.begin(), bad.end()),
                             utf8::iterator(bad.end(), bad.begin(), bad.end()), std::back_inserter(out)),
                 utf8::exception);

    out.clear();
    const std::vector<std::uint32_t> code_points{0x61, 0x10ffff};
    // Raw uint32_t code points are written out as UTF-8. A surrogate (0xd800) and a value past
    // 0x10ffff each throw invalid_code_point.
    EXPECT_TRUE(f.translate(code_points.begin(), code_points.end(), std::back_inserter(out)));
    EXPECT_EQ(out, (std::vector<std::string>{"a", "\xf4\x8f\xbf\xbf"}));
    for (std::uint32_t cp : {0xd800u, 0x110000u}) {
        const std::vector<std::uint32_t> invalid{cp};
        EXPECT_THROW(f.translate(invalid.begin(), invalid.end(), std::back_inserter(out)), utf8::invalid_code_point);
    }

    out.clear();
    const std::string bytes = "ab";
    // Plain char iterators read one byte per symbol. The first byte of a multibyte sequence, read
    // alone, throws invalid_code_point.
    EXPECT_TRUE(f.translate(bytes.begin(), bytes.end(), std::back_inserter(out)));
    EXPECT_EQ(out, (std::vector<std::string>{"a", "b"}));
    const std::string high = "\xc3\xa9";
    EXPECT_THROW(f.translate(high.begin(), high.end(), std::back_inserter(out)), utf8::invalid_code_point);

    const std::list<std::string> words{"x", "!"};
    std::list<std::string> listed{"kept"};
    // "!" is in the table, so no *:* arc takes it. The rejection leaves the list with only its
    // earlier entry.
    EXPECT_FALSE(f.translate(words.begin(), words.end(), std::back_inserter(listed)));
    EXPECT_EQ(listed, std::list<std::string>{"kept"});

    utterance utt;
    relation& r = test::add_tree(utt, "Segment", "k a t s");
    out.clear();
    // Item pointers are read through each item's "name" feature, and the end pointer is exclusive:
    // stopping at the fourth item ("s") gives k, a, t.
    EXPECT_TRUE(f.translate(r.head(), &test::nth(r, 3), std::back_inserter(out)));
    EXPECT_EQ(out, (std::vector<std::string>{"k", "a", "t"}));
    out.clear();
    // A null end pointer means the rest of the relation from the given item.
    EXPECT_TRUE(f.translate(r.head()->next(), nullptr, std::back_inserter(out)));
    EXPECT_EQ(out, (std::vector<std::string>{"a", "t", "s"}));
    test::nth(r, 1).set("name", 2u);
    // The second item's name now holds a non-string value, so reading it throws bad_cast.
    EXPECT_THROW(f.translate(r.head(), nullptr, std::back_inserter(out)), std::bad_cast);
    r.append();
    try {
        // The appended item has no name feature, so feature_not_found is thrown with the feature's
        // name in its message.
        f.translate(r.tail(), nullptr, std::back_inserter(out));
        ADD_FAILURE() << "translated";
    } catch (const feature_not_found& e) {
        EXPECT_STREQ(e.what(), "Feature not found: name");
    }
}

TEST(FstTranslate, OutputForms) {
    const fst f = copier();
    const std::vector<std::string> word{"c", "a", "t"};
    const std::vector<std::string> rejected{"c", "!"};

    std::string text = "pre-";
    // append_to concatenates the output onto the string. The rejected call appends nothing,
    // leaving "pre-cat".
    EXPECT_TRUE(f.translate(word.begin(), word.end(), fst::append_to(text)));
    EXPECT_FALSE(f.translate(rejected.begin(), rejected.end(), fst::append_to(text)));
    EXPECT_EQ(text, "pre-cat");

    utterance utt;
    relation& words = test::add_tree(utt, "Word", "cat(x)");
    item& cat = *words.head();
    EXPECT_TRUE(f.translate(word.begin(), word.end(), fst::child_inserter(cat)));
    EXPECT_FALSE(f.translate(rejected.begin(), rejected.end(), fst::child_inserter(cat)));
    std::string children;
    for (const item* c = cat.first_child(); c; c = c->next()) children += c->get_name();
    // The children come out in order: the existing "x" first, then c, a, t from the accepted call,
    // and nothing from the rejected one.
    EXPECT_EQ(children, "xcat");

    relation& segments = test::add_tree(utt, "Segment", "1 2 3 4");
    EXPECT_TRUE(f.translate(word.begin(), word.end(), fst::feature_setter("ph", segments.head())));
    auto features = [&] {
        std::string s;
        // An item without "ph" shows as ".", so the string shows which items were written.
        for (const item* i = segments.head(); i; i = i->next()) s += i->get("ph", true).empty() ? "." : i->get("ph").as<std::string>();
        return s;
    };
    // c, a and t go to the first three items in order; the fourth has no "ph".
    EXPECT_EQ(features(), "cat.");
    EXPECT_FALSE(f.translate(rejected.begin(), rejected.end(), fst::feature_setter("ph", segments.head())));
    EXPECT_EQ(features(), "cat.");
    const std::vector<std::string> dog{"d", "o", "g"};
    try {
        // The range runs from the second item up to the fourth, exclusive, so only two items can
        // be written. "d" and "o" are written and stay written, and "g" hits the end and throws
        // out_of_range.
        f.translate(dog.begin(), dog.end(), fst::feature_setter("ph", segments.head()->next(), segments.tail()));
        ADD_FAILURE() << "no error";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "No more items");
    }
    EXPECT_EQ(features(), "cdo.");
}

TEST(FstErrors, SymbolNotFoundIsALookupError) {
    try {
        // symbol_not_found belongs to the lookup_error family, with the message "Symbol not
        // found".
        throw fst::symbol_not_found();
    } catch (const lookup_error& e) {
        EXPECT_STREQ(e.what(), "Symbol not found");
    }
}

}  // namespace
}  // namespace Orvanel
