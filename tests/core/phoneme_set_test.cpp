/*
 * Checks how a phoneme set is read from XML. The root must be a phonemes element, each child
 * element is one phoneme whose attributes are its name and features, and every feature name seen
 * anywhere becomes a feature of every phoneme. Texts are built with phoneme_xml or written by
 * hand, parsed with phoneme_set::from_text, and compared through contents(). A missing root or too
 * deep nesting raises file_format_error, while text the parser cannot read lets
 * rapidxml::parse_error through; xml_nesting_depth is checked on its own.
 */
#include "core/phoneme_set.hpp"

#include "core/exception.hpp"
#include "core/parsed_xml.hpp"
#include "support/phoneme_xml.hpp"
#include "support/temp_folder.hpp"

#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace Orvanel {
namespace {

using test::phoneme_xml;
using features = std::map<std::string, std::string>;

// Flattens the set into plain maps for comparison, checking on the way that each phoneme is filed
// under its own name.
std::map<std::string, features> contents(const phoneme_set& set) {
    std::map<std::string, features> result;
    for (const auto& [name, p] : set.get_phonemes()) {
        EXPECT_EQ(p.get_name(), name);
        result[name] = p.get_features();
    }
    return result;
}

TEST(PhonemeSet, ReadsPhonemesAndTheirFeatures) {
    struct row {
        std::string what;
        std::string text;
        std::map<std::string, features> expected;
        std::set<std::string> feature_names;
    };
    // Worked case: in the first row a has vc and height and p only ctype, so a gets ctype "0" and
    // p gets height and vc "0". In the duplicate-name row the second a is dropped, yet its "long"
    // still joins the feature names and the kept a reads "0" for it.
    const row rows[] = {
        {"a feature given elsewhere is 0",
         phoneme_xml({{{"name", "a"}, {"vc", "+"}, {"height", "3"}}, {{"name", "p"}, {"ctype", "s"}}}),
         {{"a", {{"ctype", "0"}, {"height", "3"}, {"vc", "+"}}}, {"p", {{"ctype", "s"}, {"height", "0"}, {"vc", "0"}}}},
         {"ctype", "height", "vc"}},
        {"the first of two phonemes with one name counts",
         phoneme_xml({{{"name", "a"}, {"vc", "+"}}, {{"name", "a"}, {"vc", "-"}, {"long", "1"}}}),
         {{"a", {{"long", "0"}, {"vc", "+"}}}},
         {"long", "vc"}},
        {"no name attribute gives the empty name", phoneme_xml({{{"vc", "-"}}}), {{"", {{"vc", "-"}}}}, {"vc"}},
        {"a later name attribute replaces an earlier one",
         phoneme_xml({{{"name", "x"}, {"vc", "+"}, {"name", "y"}}}),
         {{"y", {{"vc", "+"}}}},
         {"vc"}},
        {"feature names compare case-sensitively", phoneme_xml({{{"name", "b"}, {"Voiced", "1"}, {"voiced", "2"}}}),
         {{"b", {{"Voiced", "1"}, {"voiced", "2"}}}},
         {"Voiced", "voiced"}},
        {"entities are decoded", phoneme_xml({{{"name", "&amp;"}, {"sym", "&lt;&#x44;&gt;"}}}),
         {{"&", {{"sym", "<D>"}}}},
         {"sym"}},
        {"element names do not matter; text, comments and nested elements are ignored",
         "\xEF\xBB\xBF<?xml version=\"1.0\"?><!-- set --><other name=\"q\"/>"
         "<phonemes> some text <!-- c --><vowel name=\"i\" high=\"+\"><inner name=\"z\" deep=\"1\"/></vowel>"
         "<ph name=\"t\"/></phonemes><phonemes><ph name=\"later\"/></phonemes>",
         {{"i", {{"high", "+"}}}, {"t", {{"high", "0"}}}},
         {"high"}},
        {"an empty root", "<phonemes/>", {}, {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // In the hand-written row a byte-order mark, a declaration, a comment and a stray element
        // come before the root. Only the first phonemes element is read, and the element nested
        // inside the vowel adds neither a phoneme nor a feature.
        const phoneme_set set = phoneme_set::from_text(r.text);
        EXPECT_EQ(contents(set), r.expected);
        EXPECT_EQ(set.get_feature_names(), r.feature_names);
    }
}

TEST(PhonemeSet, UnknownNamesAreRefused) {
    const phoneme_set set = phoneme_set::from_text(phoneme_xml({{{"name", "a"}, {"vc", "+"}}}));
    // Lookups succeed only for the exact spelling; a change of case fails for the phoneme and for
    // the feature alike.
    EXPECT_EQ(set.get_phoneme("a").get_feature("vc"), "+");
    try {
        (void)set.get_phoneme("A");
        ADD_FAILURE() << "found";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Unknown phoneme: A");
    }
    try {
        (void)set.get_phoneme("a").get_feature("VC");
        ADD_FAILURE() << "found";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Unknown phoneme feature");
    }
    // The failed lookups added nothing to the set.
    EXPECT_EQ(set.get_phonemes().size(), 1u);
}

TEST(PhonemeSet, RefusesFilesWithoutARoot) {
    // Each row lacks a usable root: the text is empty or blank, holds only a declaration, spells
    // the root with a capital, or puts it inside another element.
    const std::string rows[] = {
        "",
        "   ",
        "<?xml version=\"1.0\"?>",
        "<Phonemes><p name=\"a\"/></Phonemes>",
        "<set><phonemes><p name=\"a\"/></phonemes></set>",
        // Elements nested far deeper than a phoneme file has are refused before parsing.
        [] {
            std::string deep = "<phonemes>";
            for (int i = 0; i < 100000; ++i) deep += "<a>";
            for (int i = 0; i < 100000; ++i) deep += "</a>";
            return deep + "</phonemes>";
        }(),
    };
    for (const auto& text : rows) {
        SCOPED_TRACE(text.substr(0, 40));
        try {
            (void)phoneme_set::from_text(text);
            ADD_FAILURE() << "accepted";
        } catch (const file_format_error& e) {
            // All these failures share one message.
            EXPECT_STREQ(e.what(), "Phoneme set format is incorrect");
        }
    }
}

TEST(PhonemeSet, MalformedXmlRaisesTheParserError) {
    // Unclosed tags, unquoted attributes, a missing end tag, a bad entity with trailing text, and
    // text before the root are parser errors, unlike a comment before the root, which is skipped.
    const std::string rows[] = {
        "<phonemes><p name=\"a\"></phonemes",
        "<phonemes><p name=a/></phonemes>",
        "<phonemes><p name=\"a\"/>",
        "<phonemes>&bogus</phonemes>x",
        "text before <phonemes/>",
    };
    for (const auto& text : rows) {
        SCOPED_TRACE(text);
        try {
            (void)phoneme_set::from_text(text);
            ADD_FAILURE() << "accepted";
        } catch (const rapidxml::parse_error& e) {
            EXPECT_NE(std::string(e.what()), "");
            // The error's position is null, so no pointer into the parsed text goes out with it.
            EXPECT_EQ(e.where<char>(), nullptr);
        }
    }
}

TEST(PhonemeSet, LoadsFromAFile) {
    test::temp_folder folder;
    // The constructor taking a path reads the file; a missing file raises open_error naming that
    // path.
    const phoneme_set set(folder.write("phonemes.xml", phoneme_xml({{{"name", "o"}, {"round", "+"}}})));
    EXPECT_EQ(set.get_phoneme("o").get_feature("round"), "+");
    try {
        phoneme_set missing(folder / "none.xml");
        ADD_FAILURE() << "loaded";
    } catch (const io::open_error& e) {
        EXPECT_EQ(e.what(), "Unable to open " + (folder / "none.xml"));
    }
}

TEST(XmlNestingDepth, CountsElementsTheWayTheParserSeesThem) {
    struct row {
        std::string text;
        std::size_t depth;
    };
    // Depth counts open elements at their deepest: a self-closing element is one level and
    // siblings do not add up. Markup inside quoted attribute values, comments, CDATA, processing
    // instructions and a DOCTYPE is skipped. Unclosed elements still count, and text cut off
    // inside an attribute or comment counts only what came before.
    const row rows[] = {
        {"", 0},
        {"plain text", 0},
        {"<a/>", 1},
        {"<a></a><b></b>", 1},
        {"<a><b><c/></b></a>", 3},
        {"<a><b/><b/><b/></a>", 2},
        {"<a x=\"/>\"><b/></a>", 2},
        {"<a x='>'><b y=\"'\"/></a>", 2},
        {"<a><!-- <b><c><d> --><![CDATA[<e><f>]]><?pi <g><h>?></a>", 1},
        {"<!DOCTYPE a [<!ELEMENT a (b)>]><a><b/></a>", 2},
        {"<a><b><c>", 3},
        {"<a x=\"unterminated", 1},
        {"<a><!-- unterminated <b><c>", 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(xml_nesting_depth(r.text, 100), r.depth);
    }
    // The second argument caps the count: with a cap of 2 the four nested elements report 3, one
    // past the cap, instead of 4.
    EXPECT_EQ(xml_nesting_depth("<a><b><c><d>", 2), 3u);
}

}  // namespace
}  // namespace Orvanel
