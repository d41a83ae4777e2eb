/*
 * Tests voice_tester against a fake speech system. The fixture wires the tester to the fake, to a
 * lookup from voice ids to installed names, to a reply sink and to a log sink. Each test then
 * checks what was spoken, answered and logged. A test message is answered "true" when its speech
 * ends, when a newer test or a stop arrives, or at once when nothing can be spoken, and each
 * failure still answers "true" with at most one log line. The tester keeps its voice between calls
 * and searches for a token again only when the voice id changes.
 */
#include "app/voice_test.hpp"

#include <map>

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include "support/platform/fake_speech.hpp"

namespace Orvanel::app {
namespace {

using platform::fake_speech_system;
namespace flags = platform::speak_flags;

struct voice_test_fixture : ::testing::Test {
    fake_speech_system speech;
    // "ghost" is installed but has no matching system token, which drives the failed token search
    // in NothingToSpeakAnswersAtOnce.
    std::map<std::string, std::string> installed{{"anna", "Anna"}, {"boris", "Boris"}, {"ghost", "Ghost"}};
    // Answers in arrival order, as (request id, answer) pairs.
    std::vector<std::pair<std::string, std::string>> replies;
    std::vector<std::string> log;
    // The lambdas capture this, so speech, installed, replies and log must be declared above the
    // tester; members are built in declaration order, so they exist before the tester can call
    // them.
    voice_tester tester{{&speech,
                         [this](const std::string& id) -> std::optional<std::string> {
                             auto it = installed.find(id);
                             // An id missing from the map yields nullopt, which the tester answers
                             // at once without a token search.
                             if (it == installed.end()) return std::nullopt;
                             return it->second;
                         },
                         [this](const std::string& id, const std::string& r) { replies.emplace_back(id, r); },
                         [this](const std::string& l) { log.push_back(l); }}};

    // The fake's system voices as vendor and name pairs; only Anna and Boris exist, so an
    // installed Ghost finds no token.
    voice_test_fixture() { speech.tokens = {{"Orvanel-Kestra", "Anna"}, {"Orvanel-Kestra", "Boris"}}; }

    using replies_t = std::vector<std::pair<std::string, std::string>>;
};

TEST_F(voice_test_fixture, AnsweredWhenSpeechEnds) {
    tester.speak_test_message("1", "anna", "Hello");
    EXPECT_TRUE(replies.empty());
    ASSERT_EQ(speech.spoken.size(), 1u);
    EXPECT_EQ(speech.spoken[0].voice, "Anna");
    EXPECT_EQ(speech.spoken[0].text, "Hello");
    EXPECT_EQ(speech.spoken[0].flags, 19u);
    // The attribute string handed to the token search joins the token vendor with the installed
    // display name looked up for "anna".
    EXPECT_EQ(speech.required_attributes_seen, std::vector<std::string>{"Vendor=Orvanel-Kestra;Name=Anna"});

    // A still-speaking notification must not count as the end of speech.
    speech.notify_still_speaking();  // not done yet: nothing answered
    EXPECT_TRUE(replies.empty());
    speech.finish_speaking();
    EXPECT_EQ(replies, (replies_t{{"1", "true"}}));
    speech.finish_speaking();  // a late notification answers nothing more
    EXPECT_EQ(replies.size(), 1u);
    EXPECT_TRUE(log.empty());
}

// A second test on the same voice answers the pending first one, reuses the voice object without a
// new search, and speaks with the purge flag so the earlier text is cut off.
TEST_F(voice_test_fixture, SecondTestAnswersFirstAndReusesTheVoice) {
    tester.speak_test_message("1", "anna", "one");
    tester.speak_test_message("2", "anna", "two");
    EXPECT_EQ(replies, (replies_t{{"1", "true"}}));
    EXPECT_EQ(speech.find_calls, 1);
    EXPECT_EQ(speech.voices_created, 1);
    EXPECT_EQ(speech.spoken.back().text, "two");
    EXPECT_TRUE(speech.spoken.back().flags & flags::purge_before_speak);

    tester.speak_test_message("3", "boris", "three");  // another voice: a new lookup
    EXPECT_EQ(replies, (replies_t{{"1", "true"}, {"2", "true"}}));
    EXPECT_EQ(speech.find_calls, 2);
    // Only one voice stays alive: the Anna voice is released when Boris's is made.
    EXPECT_EQ(speech.voices_alive, 1);
    EXPECT_EQ(speech.spoken.back().voice, "Boris");
}

// When nothing can be spoken, the request is answered straight away rather than left pending.
TEST_F(voice_test_fixture, NothingToSpeakAnswersAtOnce) {
    tester.speak_test_message("1", "anna", "kept");
    speech.finish_speaking();
    replies.clear();

    tester.speak_test_message("2", "not-installed", "x");  // no lookup, no log line
    EXPECT_EQ(replies, (replies_t{{"2", "true"}}));
    EXPECT_FALSE(tester.has_voice());  // the kept voice is released
    EXPECT_EQ(speech.voices_alive, 0);
    EXPECT_TRUE(log.empty());

    tester.speak_test_message("3", "ghost", "x");  // installed, but no system voice
    EXPECT_EQ(replies.back(), (std::pair<std::string, std::string>{"3", "true"}));
    // Only the failed token search is logged, with its result code; the not-installed case above
    // logged nothing.
    EXPECT_EQ(log, std::vector<std::string>{"SpFindBestToken failed with -2"});
}

// Each row names, through a pointer to member, the one step of the fake that fails; a fresh fake
// and tester per row keep failures from carrying over. A failing notify setup answers without
// logging.
TEST_F(voice_test_fixture, FailuresOfEachStep) {
    struct row {
        platform::speech_result fake_speech_system::*failure;
        std::string log_line;  // empty: fails silently
    };
    const row rows[] = {
        {&fake_speech_system::create_result, "CreateInstance failed with -1"},
        {&fake_speech_system::set_voice_result, "SetVoice failed with -1"},
        {&fake_speech_system::notify_result, ""},
        {&fake_speech_system::speak_result, "Speak failed with -1"},
    };
    int call = 0;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.log_line);
        fake_speech_system s;
        s.tokens = speech.tokens;
        // Sets only the selected result field; the other steps keep their success results.
        s.*r.failure = platform::speech_error_failed;
        replies.clear();
        log.clear();
        // The lookup always returns "Anna", so every row reaches the step meant to fail.
        voice_tester t{{&s, [](const std::string&) { return std::optional<std::string>("Anna"); },
                        [this](const std::string& id, const std::string& v) { replies.emplace_back(id, v); },
                        [this](const std::string& l) { log.push_back(l); }}};
        // A distinct id per row shows that each answer belongs to its own request.
        const std::string id = std::to_string(++call);
        t.speak_test_message(id, "anna", "x");
        EXPECT_EQ(replies, (replies_t{{id, "true"}}));
        EXPECT_EQ(log, r.log_line.empty() ? std::vector<std::string>{} : std::vector<std::string>{r.log_line});
    }
}

// A stop purges by speaking an empty text with only the purge flag, and answers any pending test
// first.
TEST_F(voice_test_fixture, StopTest) {
    tester.stop_test();  // nothing pending, no voice: nothing at all
    EXPECT_TRUE(replies.empty());
    EXPECT_TRUE(speech.spoken.empty());

    tester.speak_test_message("1", "anna", "long text");
    tester.stop_test();
    EXPECT_EQ(replies, (replies_t{{"1", "true"}}));
    ASSERT_EQ(speech.spoken.size(), 2u);
    EXPECT_EQ(speech.spoken[1].text, "");
    EXPECT_EQ(speech.spoken[1].flags, unsigned(flags::purge_before_speak));

    tester.stop_test();  // with nothing pending only the purge happens
    EXPECT_EQ(replies.size(), 1u);
    EXPECT_EQ(speech.spoken.size(), 3u);
}

// A missing key, a value of the wrong type or a null message makes the command throw; the failed
// calls leave call 1 pending and unanswered.
TEST_F(voice_test_fixture, CommandArguments) {
    tester.test_voice_command("1", boost::json::parse(R"({"voice":"anna","message":"Hi"})").as_object());
    EXPECT_EQ(speech.spoken.back().text, "Hi");
    for (const char* bad : {R"({"message":"Hi"})", R"({"voice":"anna"})", R"({"voice":1,"message":"Hi"})",
                            R"({"voice":"anna","message":null})"}) {
        SCOPED_TRACE(bad);
        EXPECT_ANY_THROW(tester.test_voice_command("2", boost::json::parse(bad).as_object()));
    }
    EXPECT_TRUE(tester.has_pending_test());  // call 1 still waits for its speech
    EXPECT_TRUE(replies.empty());
}

}  // namespace
}  // namespace Orvanel::app
