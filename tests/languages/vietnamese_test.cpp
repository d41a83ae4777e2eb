#include "languages/vietnamese.hpp"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/exception.hpp"
#include "core/utterance.hpp"
#include "front_end_fixture.hpp"

namespace Orvanel {
namespace {

// Known words: "ba", "ca", "ba+ca" and "da+ba"; downcase.fst knows A, B and C.
test::language_file_set vietnamese_files() {
    return {
        {"g2p.fst", test::identity_fst()},
        {"lseq.fst", test::identity_fst()},
        {"tokdict.fst", test::word_fst({{"ba", ""}, {"ca", ""}, {"ba+ca", ""}, {"da+ba", ""}})},
    };
}

struct loaded : test::loaded_front_end<vietnamese_info, vietnamese> {
    loaded() : loaded_front_end(test::data_only_language("Vietnamese"), vietnamese_files()) {}
};

// Token groups, e.g. "ba | ca:num dd" (a token is "name" or "name:pos" or
// "name:pos:lang"); each group is in "Token" and "TokStructure".
void add_groups(utterance& utt, const std::string& description) {
    relation& groups = utt.add_relation("Token");
    relation& structure = utt.add_relation("TokStructure");
    item* group = nullptr;
    for (const std::string& word : test::words_of("| " + description)) {
        if (word == "|") {
            item& g = groups.append();
            g.set("name", "group");
            group = &structure.append(g);
            continue;
        }
        std::vector<std::string> parts;
        std::string::size_type start = 0;
        for (std::string::size_type colon; (colon = word.find(':', start)) != std::string::npos; start = colon + 1)
            parts.push_back(word.substr(start, colon - start));
        parts.push_back(word.substr(start));
        item& token = group->append_child();
        token.set("name", parts[0]);
        token.set("pos", parts.size() > 1 ? parts[1] : "word");
        if (parts.size() > 2) token.set("lang", parts[2]);
    }
}

// The token structure back as a description of token names, plus the words
// of the first token after "=".
std::string describe(utterance& utt) {
    std::string text;
    for (const item* g = utt.get_relation("TokStructure").head(); g; g = g->next()) {
        text += text.empty() ? "" : " | ";
        for (const item* t = g->first_child(); t; t = t->next()) text += (t == g->first_child() ? "" : " ") + t->get_name();
    }
    const item& first = utt.get_relation("TokStructure").head()->get_first_child();
    text += " =";
    for (const item* w = first.first_child(); w; w = w->next()) text += " " + w->get_name();
    return text;
}

TEST(Vietnamese, JoinsSyllablesIntoDictionaryOrUnknownWords) {
    loaded l;
    struct row {
        std::string groups, expected;
    };
    const std::vector<row> rows = {
        {"ba | ca", "ba = ba-ca"},
        // Two unknown syllables join; an unknown one then a known one only as a known key.
        {"xx | yy | zz", "xx = xx-yy-zz"},
        {"da | ba", "da = da-ba"},
        {"xx | ba", "xx | ba = xx"},
        // A known syllable stays alone unless the key is known.
        {"ba | xx", "ba | xx = ba"},
        {"ca | ba", "ca | ba = ca"},
        // The capitalised syllable is found after lower-casing.
        {"Ba | Ca", "Ba = ba-ca"},
        // Hyphens, other classes, other languages and a second token of the group stop it.
        {"ba-x | ca", "ba-x | ca = ba-x"},
        {"ba | ca-x", "ba | ca-x = ba"},
        {"ba | ca:num", "ba | ca = ba"},
        {"ba | ca:word:English", "ba | ca = ba"},
        {"ba | ca:word:Vietnamese", "ba = ba-ca"},
        {"ba xx | ca", "ba xx | ca = ba"},
        // The joined group's other tokens move behind the token.
        {"ba | ca dd | ee", "ba dd | ee = ba-ca"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.groups);
        utterance utt;
        add_groups(utt, r.groups);
        item& token = utt.get_relation("TokStructure").head()->get_first_child();
        l.lang->make_word_items(token, token.get_name());
        EXPECT_EQ(describe(utt), r.expected);
    }
}

TEST(Vietnamese, MovedTokensKeepTheirFeaturesAndGroupsLeaveTheTokenRelation) {
    loaded l;
    utterance utt;
    add_groups(utt, "ba | ca dd:num | ee");
    item& token = utt.get_relation("TokStructure").head()->get_first_child();
    l.lang->make_word_items(token, "ba");
    const item& moved = *token.next();
    EXPECT_EQ(moved.get_name(), "dd");
    EXPECT_EQ(moved.get("pos").as<std::string>(), "num");
    std::size_t groups = 0;
    for (const item* g = utt.get_relation("Token").head(); g; g = g->next()) ++groups;
    EXPECT_EQ(groups, 2u);
}

TEST(Vietnamese, RequiresItsTokenDictionary) {
    test::language_file_set files = vietnamese_files();
    files.erase("tokdict.fst");
    test::front_end_folder folder(test::data_only_language("Vietnamese"), files);
    EXPECT_THROW(vietnamese_info(folder.path(), "/nowhere").create_instance(), io::open_error);
}

}  // namespace
}  // namespace Orvanel
