/*
 * Tests the HTS label builder. It reads an XML format description into named parts, each keeping
 * the text that comes before its element. It then assigns feature functions to parts by name and,
 * for each segment, joins every part's text with its feature's value into one label. Format
 * reading is checked against many XML shapes and error messages. Label making is checked with
 * fixed-value features, the standard feature set, the extension and flag features, and a language
 * that builds its builder from its own labelling.xml.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidxml/rapidxml.hpp>

#include "label_fixture.hpp"
#include "labelling/hts_feature_undefined.hpp"
#include "labelling/hts_label_builder.hpp"
#include "support/temp_folder.hpp"

namespace Orvanel {
namespace {

using test::nth;

// Wraps elements in the two enclosing tags the reader requires, labelling and then format.
std::string format(const std::string& children) { return "<labelling><format>" + children + "</format></labelling>"; }

// The parts as "[name:text]" in order.
std::string parts_of(const hts_label_builder& builder) {
    std::string text;
    // Each part prints as its name and then the text read before its element.
    for (const auto& part : builder.get_parts()) text += "[" + part.name + ":" + part.text + "]";
    return text;
}

// The parts of a description, or the message of its failure.
std::string load(const std::string& description) {
    hts_label_builder builder;
    // The caught message is returned as text so one table can compare successes and failures
    // alike.
    try {
        builder.load_format_text(description);
    } catch (const std::exception& e) {
        return std::string("error: ") + e.what();
    }
    return parts_of(builder);
}

TEST(HtsLabelBuilder, ReadsTheFormatDescription) {
    struct row {
        const char* what;
        std::string description;
        std::string expected;
    };
    const std::string incorrect = "error: Hts label format description is incorrect";
    // The 100 unclosed nested elements are reported as the format's own error, not as an XML
    // parser message.
    std::string deep = "<labelling><format>";
    for (int i = 0; i < 100; ++i) deep += "<p name=\"a\">";
    deep += "</format></labelling>";
    // Rows show that each text loses its outer whitespace but keeps inner blanks. Only the text
    // right before an element is kept: a comment splits it, and anything after the last element is
    // dropped. Any tag name counts, and its children are skipped. Only the first format inside
    // labelling is read.
    const std::vector<row> rows = {
        {"the example", format("<p name=\"a\"/>-<p name=\"b\"/>+<p name=\"c\"/>"), "[a:][b:-][c:+]"},
        {"text before the first element; text after the last is dropped", format("^<p name=\"a\"/>$"), "[a:^]"},
        {"whitespace between elements is no text",
         "<labelling>\n <format>\n  <p name=\"a\"/>\n  - \n\t<p name=\"b\"/>\n </format>\n</labelling>\n",
         "[a:][b:-]"},
        {"blanks inside a text stay", format("<p name=\"a\"/> a - b <p name=\"b\"/>"), "[a:][b:a - b]"},
        {"a CDATA section is no text", format("<![CDATA[zz]]><p name=\"a\"/>x<![CDATA[yy]]><p name=\"b\"/>"),
         "[a:][b:x]"},
        {"entities and character references", format("<p name=\"a&amp;b\"/>&amp;&lt;&#65;&#x42;<p name=\"b\"/>"),
         "[a&b:][b:&<AB]"},
        {"a comment splits a text; the later piece counts", format("one<!-- c -->two<p name=\"a\"/>"), "[a:two]"},
        {"any tag, its other attributes, children and text are ignored",
         format("<q id=\"1\" name=\"a\">inner<p name=\"z\"/></q>"), "[a:]"},
        {"the first of two name attributes", format("<p name=\"a\" name=\"b\"/>"), "[a:]"},
        {"two parts of one name", format("<p name=\"a\"/>/<p name=\"a\"/>"), "[a:][a:/]"},
        {"no elements", format("text"), ""},
        {"byte order mark, declaration, document type and processing instruction",
         "\xEF\xBB\xBF<?xml version=\"1.0\"?><!DOCTYPE labelling><?pi x?>" + format("<p name=\"a\"/>"), "[a:]"},
        {"other children of labelling and a second format are ignored",
         "<labelling><other><p name=\"x\"/></other><format><p name=\"a\"/></format>"
         "<format><p name=\"b\"/></format></labelling>",
         "[a:]"},
        {"closing tags are not compared", "<labelling><format><p name=\"a\"></q></format></labelling>", "[a:]"},
        {"no labelling element", "<labels><format><p name=\"a\"/></format></labels>", incorrect},
        {"labelling not at the top", "<root>" + format("<p name=\"a\"/>") + "</root>", incorrect},
        {"names are compared with case", "<Labelling><format/></Labelling>", incorrect},
        {"no format element", "<labelling><Format><p name=\"a\"/></Format></labelling>", incorrect},
        {"an element without a name", format("<p name=\"a\"/><p Name=\"b\"/>"), incorrect},
        {"an empty document", "", incorrect},
        {"unfinished XML", "<labelling><format>", "error: unexpected end of data"},
        {"an attribute without a value", format("<p name/>"), "error: expected ="},
        {"nesting too deep to parse", deep, incorrect},
    };
    for (const auto& r : rows) {
        // SCOPED_TRACE names the row in any failure message.
        SCOPED_TRACE(r.what);
        EXPECT_EQ(load(r.description), r.expected);
    }
}

TEST(HtsLabelBuilder, PartsBeforeAFailureStayAndTheFileMustBeReadable) {
    hts_label_builder builder;
    // The unnamed second element stops reading. The part read before it stays, and so does the
    // hyphen text that belonged to the failed element.
    EXPECT_THROW(builder.load_format_text(format("<p name=\"a\"/>-<p/><p name=\"c\"/>")), file_format_error);
    EXPECT_EQ(parts_of(builder), "[a:]");

    test::temp_folder folder;
    const std::string path = folder.write("labelling.xml", format("<p name=\"b\"/>+<p name=\"c\"/>"));
    // Loading adds parts to those already held instead of replacing them, so the result starts
    // with the earlier a.
    builder.load_format(path);
    EXPECT_EQ(parts_of(builder), "[a:][b:][c:+]");
    try {
        builder.load_format(folder / "missing.xml");
        FAIL() << "no error";
    } catch (const io::open_error& e) {
        // A missing file raises io::open_error, whose message carries the full path.
        EXPECT_EQ(std::string(e.what()), "Unable to open " + (folder / "missing.xml"));
    }
}

// A feature that returns the same value for any item, so that label text can be checked without
// real features.
class fixed_feature : public feature_function {
public:
    // The value is moved in and returned by copy on each eval.
    fixed_feature(const std::string& name, value v) : feature_function(name), value_(std::move(v)) {}
    value eval(const item&) const override { return value_; }

private:
    value value_;
};

TEST(HtsLabelBuilder, WritesEachPartsTextAndValue) {
    test::loaded_language l{test::label_language_files()};
    auto utt = test::make_speech_utterance("w:a", l.lang);
    const item& segment = nth(utt->get_relation("Segment"), 0);
    hts_label_builder builder;
    builder.load_format_text(format("<p name=\"a\"/>-<p name=\"b\"/>+<p name=\"c\"/>"));
    builder.assign_feature(std::make_shared<fixed_feature>("a", value("x")));
    builder.assign_feature(std::make_shared<fixed_feature>("b", value("0")));
    try {
        // A part with no assigned feature makes the whole label fail with lookup_error, which
        // names that part.
        builder.make_segment_label(segment);
        FAIL() << "no error";
    } catch (const lookup_error& e) {
        EXPECT_STREQ(e.what(), "This hts feature has not been defined: c");
    }
    builder.assign_feature(std::make_shared<fixed_feature>("c", value(12345u)));
    // The label is each part's text followed by its value, with the unsigned value written in
    // decimal.
    EXPECT_EQ(builder.make_segment_label(segment), "x-0+12345");
    builder.assign_feature(std::make_shared<fixed_feature>("b", value()));
    // An empty value adds nothing, leaving only the text before it.
    EXPECT_EQ(builder.make_segment_label(segment), "x-+12345");
    builder.assign_feature(std::make_shared<fixed_feature>("unused", value("u")));
    // A feature whose name no part uses has no effect on the label.
    EXPECT_EQ(builder.make_segment_label(segment), "x-+12345");

    hts_label_builder empty;
    empty.load_format_text(format("only text"));
    // The only text follows the last element and is dropped, so the label is empty.
    EXPECT_EQ(empty.make_segment_label(segment), "");
}

TEST(HtsLabelBuilder, AssignmentSharesOneFeatureAndALaterOneReplacesIt) {
    hts_label_builder builder;
    builder.load_format_text(format("<p name=\"name\"/>/<p name=\"syl_stress\"/>/<p name=\"name\"/>"));
    builder.define_standard_features();
    const auto& parts = builder.get_parts();
    ASSERT_TRUE(parts[0].feature);
    // Both parts named "name" hold the same feature object.
    EXPECT_EQ(parts[0].feature, parts[2].feature);
    std::weak_ptr<const feature_function> standard = parts[0].feature;
    builder.assign_feature(std::make_shared<fixed_feature>("name", value("N")));
    // The replacement drops the builder's reference to the standard feature. The weak pointer
    // expiring shows that the builder held the only one.
    EXPECT_TRUE(standard.expired());
    EXPECT_EQ(parts[0].feature, parts[2].feature);
    EXPECT_EQ(parts[0].feature->get_name(), "name");

    test::loaded_language l{test::label_language_files()};
    auto utt = test::make_speech_utterance("w:b.a'", l.lang);
    // The stressed syllable of b.a' gives syl_stress 1 for the vowel, with "N" on both sides.
    EXPECT_EQ(builder.make_segment_label(nth(utt->get_relation("Segment"), 1)), "N/1/N");
}

TEST(HtsLabelBuilder, DefinesTheStandardExtensionAndFlagFeatures) {
    const std::vector<std::string> standard = {
        "none", "prev_prev_name", "prev_name", "name", "next_name", "next_next_name", "pos_in_syl_fw", "pos_in_syl_bw",
        "prev_syl_stress", "prev_syl_accented", "prev_syl_lex_tone", "prev_prev_syl_lex_tone", "prev_syl_length",
        "syl_stress", "syl_accented", "syl_lex_tone", "syl_length", "syl_break", "syl_pos_in_word_fw",
        "syl_pos_in_word_bw", "syl_pos_type", "syl_pos_in_phrase_fw", "rel_syl_in", "rel_syl_out",
        "syl_pos_in_phrase_bw", "num_stressed_syls_in_phrase_before_this_syl",
        "num_stressed_syls_in_phrase_after_this_syl", "num_accented_syls_in_phrase_before_this_syl",
        "num_accented_syls_in_phrase_after_this_syl", "dist_to_prev_stressed_syl_in_phrase",
        "dist_to_next_stressed_syl_in_phrase", "dist_to_prev_accented_syl_in_phrase",
        "dist_to_next_accented_syl_in_phrase", "syl_vowel", "next_syl_vowel", "next_next_syl_vowel",
        "prev_syl_vowel", "prev_prev_syl_vowel", "next_syl_vowel_in_word", "next_next_syl_vowel_in_word",
        "prev_syl_vowel_in_word", "prev_prev_syl_vowel_in_word", "first_syl_vowel_in_word", "last_syl_vowel_in_word",
        "next_syl_stress", "next_syl_accented", "next_syl_lex_tone", "next_next_syl_lex_tone", "next_syl_length",
        "next_syl_break", "prev_word_gpos", "prev_word_clitic", "num_syls_in_prev_word", "word_gpos", "word_clitic",
        "word_break", "num_syls_in_word", "word_pos_in_phrase_fw", "word_pos_in_phrase_bw",
        "num_content_words_in_phrase_before_this_word", "num_content_words_in_phrase_after_this_word",
        "dist_to_prev_content_word_in_phrase", "dist_to_next_content_word_in_phrase", "next_word_gpos",
        "next_word_clitic", "next_word_break", "num_syls_in_next_word", "num_syls_in_prev_phrase",
        "num_words_in_prev_phrase", "num_syls_in_phrase", "num_words_in_phrase", "phrase_pos_in_utt_fw",
        "phrase_pos_in_utt_bw", "phrase_end_tone", "num_syls_in_next_phrase", "num_words_in_next_phrase",
        "num_syls_in_utt", "num_words_in_utt", "num_phrases_in_utt", "pos_in_word_fw", "pos_in_word_bw",
        "dist_to_prev_stressed_syl_in_word", "dist_to_next_stressed_syl_in_word", "utt_is_question", "utt_type",
        "num_consonants_to_end_of_cluster", "num_consonants_to_start_of_cluster", "num_consonants_to_next_vowel",
        "num_consonants_to_prev_vowel", "num_consonants_in_cluster", "num_intervocalic_consonants",
        "num_vowels_to_start_of_word", "num_vowels_to_end_of_word", "num_vowels_to_start_of_phrase",
        "num_vowels_to_end_of_phrase", "syl_part", "first_gpos_in_phrase", "last_gpos_in_phrase",
        "prev_syl_coda_length", "syl_coda_length", "next_syl_coda_length", "dist_to_prev_round_vowel_in_word"};
    // The count guards against an edit to the list that loses or duplicates a name.
    ASSERT_EQ(standard.size(), 102u);
    std::string description;
    for (const auto& name : standard) description += "<p name=\"" + name + "\"/>";
    description += "<p name=\"ext_r\"/><p name=\"prev_ext_r\"/><p name=\"ph_flag_long\"/>"
                   "<p name=\"last_in_word_syl_vowel_ph_flag_long\"/><p name=\"ph_flag_acc\"/>";
    hts_label_builder builder;
    builder.load_format_text(format(description));
    // Standard features are assigned by name to the first 102 parts, and none go to the extension
    // and flag parts after them.
    builder.define_standard_features();
    const auto& parts = builder.get_parts();
    for (std::size_t i = 0; i < standard.size(); ++i) {
        SCOPED_TRACE(standard[i]);
        ASSERT_TRUE(parts[i].feature);
        EXPECT_EQ(parts[i].feature->get_name(), standard[i]);
    }
    for (std::size_t i = standard.size(); i < parts.size(); ++i) EXPECT_FALSE(parts[i].feature) << parts[i].name;
    builder.define_ext_features("r");
    // These calls cover only the "r" extension and the "long" flag, so the final ph_flag_acc part
    // stays without a feature.
    builder.define_phonetic_flag_features("long");
    for (std::size_t i = standard.size(); i + 1 < parts.size(); ++i) {
        ASSERT_TRUE(parts[i].feature) << parts[i].name;
        EXPECT_EQ(parts[i].feature->get_name(), parts[i].name);
    }
    EXPECT_FALSE(parts.back().feature);
}

// The language builds its label builder through the factory, with the flags of
// its "ph.flags"; every segment then gets its label.
TEST(HtsLabelBuilder, LabelsEverySegmentOfALanguagesUtterance) {
    test::language_file_set files = test::label_language_files();
    // The tags are ph and x, and any tag name works. Texts are trimmed, so " ^ " becomes "^", and
    // the newline and indent before "/A:" vanish. &amp; becomes "&".
    files["labelling.xml"] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<labelling>\n <format>\n"
        "  <ph name=\"prev_name\"/> ^ <ph name=\"name\"/> + <ph name=\"next_name\"/>\n"
        "  /A: <x name=\"pos_in_syl_fw\"/> _ <x name=\"pos_in_syl_bw\"/>\n"
        "  /B: <x name=\"syl_stress\"/> - <x name=\"syl_vowel\"/> ! <x name=\"num_syls_in_utt\"/>\n"
        "  /F: <x name=\"ph_flag_long\"/> &amp; <x name=\"syl_part\"/> | <x name=\"utt_type\"/>\n"
        " </format>\n</labelling>\n";
    test::temp_folder folder;
    test::test_language_info info("Test", test::write_language_files(folder.path(), files));
    language_components components;
    components.load_label_builder = [](const std::string& path) { return load_hts_label_builder(path); };
    const auto lang = std::make_shared<test::test_language>(info, components);
    // The factory must produce an hts_label_builder for the cast to succeed.
    const auto* builder = dynamic_cast<const hts_label_builder*>(lang->get_label_builder());
    ASSERT_NE(builder, nullptr);

    auto utt = test::make_speech_utterance("pau w:b.a'-c | v:o pau", lang);
    nth(utt->get_relation("Segment"), 2).set("ph_flag_long", "1");
    std::vector<std::string> labels;
    for (const item* s = utt->get_relation("Segment").head(); s; s = s->next())
        labels.push_back(builder->make_segment_label(*s));
    // The pauses get x for the features they lack, and the opening pause gets x for prev_name. The
    // vowelless syllable c gives syl_stress 0 and syl_vowel 0. The flag set on segment 2 shows as
    // 1 in the a label.
    const std::vector<std::string> expected = {
        "x^pau+b/A:x_x/B:x-x!3/F:x&x|s",   "pau^b+a/A:1_2/B:1-a!3/F:0&onset|s",
        "b^a+c/A:2_1/B:1-a!3/F:1&rime|s",  "a^c+o/A:1_1/B:0-0!3/F:0&onset|s",
        "c^o+pau/A:1_1/B:0-o!3/F:0&rime|s", "o^pau+x/A:x_x/B:x-x!3/F:x&x|s"};
    EXPECT_EQ(labels, expected);

    item& outside = utt->get_relation("Segment").append();
    outside.set("name", "b");
    // A segment appended outside any syllable makes label building throw item_not_found.
    EXPECT_THROW(builder->make_segment_label(outside), item_not_found);
}

TEST(HtsLabelBuilder, ALanguageWithoutItsFormatFileIsNotBuilt) {
    test::temp_folder folder;
    auto files = test::label_language_files();
    files.erase("labelling.xml");
    test::test_language_info info("Test", test::write_language_files(folder.path(), files));
    language_components components;
    components.load_label_builder = [](const std::string& path) { return load_hts_label_builder(path); };
    // Building the language loads the label format, so a missing labelling.xml makes the
    // constructor throw io::open_error.
    EXPECT_THROW(test::test_language(info, components), io::open_error);
}

}  // namespace
}  // namespace Orvanel
