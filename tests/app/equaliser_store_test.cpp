/*
 * Tests equaliser_store, which answers the page's get and set requests for a voice's equaliser
 * settings. Each request is a JSON array whose first element names the voice. A read loads
 * var/voices/<voice>/eqs once and caches it, and a missing file, a file that does not parse or one
 * without "order" reads as the empty settings. A set is checked, then written by way of the tmp
 * folder, and it reaches the cache only if that write succeeds. The file keeps known members with
 * numbers as reals, while the cache returns what the page sent. Voice names that are not one
 * folder name are never written.
 */
#include "app/equaliser_store.hpp"

#include <filesystem>

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include "support/temp_folder.hpp"

namespace Orvanel::app {
namespace {

namespace fs = std::filesystem;
using test::read_text;

// The empty settings, as get returns them.
constexpr const char* empty_json = R"({"options":{},"order":[]})";
// The form the store writes: gain and filters as reals and only the known members.
constexpr const char* bass_json =
    R"({"options":{"bass":{"id":"b1","name":"Bass","gain":2E0,"filters":[1E0,0E0,0E0,0E0,0E0]}},"order":["bass"]})";

struct equaliser_store_fixture : ::testing::Test {
    test::temp_folder t;
    std::vector<std::string> log;
    // var serves as the data folder and tmp as the work folder, and every log line is collected.
    equaliser_store store{t / "var", t / "tmp", [this](const std::string& l) { log.push_back(l); }};

    std::string eqs_file(const std::string& voice) const { return t / ("var/voices/" + voice + "/eqs"); }
};

TEST_F(equaliser_store_fixture, FirstReadIsEmptyAndCached) {
    // Each call logs "Called wGetEqs with: " followed by the raw request text.
    EXPECT_EQ(store.get_eqs_handler(R"(["anna"])"), empty_json);
    EXPECT_EQ(log, std::vector<std::string>{R"(Called wGetEqs with: ["anna"])"});
    t.write("var/voices/anna/eqs", bass_json);  // changed on disk afterwards: the cache answers
    EXPECT_EQ(store.get_eqs_handler(R"(["anna"])"), empty_json);
}

TEST_F(equaliser_store_fixture, ReadsTheVoiceFileOnce) {
    t.write("var/voices/anna/eqs", bass_json);
    t.write("var/voices/boris/eqs", R"({"options":{}})");  // no "order": the empty settings
    t.write("var/voices/carl/eqs", "not json");
    // Elements after the voice name are ignored.
    EXPECT_EQ(boost::json::parse(store.get_eqs_handler(R"(["anna", "ignored"])")), boost::json::parse(bass_json));
    EXPECT_EQ(store.get_eqs_handler(R"(["boris"])"), empty_json);
    EXPECT_EQ(store.get_eqs_handler(R"(["carl"])"), empty_json);
    // A read does not repair or remove a bad file.
    EXPECT_EQ(read_text(eqs_file("carl")), "not json");  // a bad file stays until the next store
}

TEST_F(equaliser_store_fixture, StoresWhatThePageSentAndNormalisesTheFile) {
    const std::string sent =
        R"({"options":{"bass":{"id":"b1","name":"Bass","gain":2,"filters":[1,0,0,0,0],"colour":"red"}},"order":["bass"],"extra":1})";
    store.set_eqs_handler("[\"anna\"," + sent + "]");
    EXPECT_EQ(boost::json::parse(store.get_eqs_handler(R"(["anna"])")), boost::json::parse(sent));
    const auto on_disk = boost::json::parse(read_text(eqs_file("anna")));
    EXPECT_EQ(on_disk, boost::json::parse(bass_json));  // numbers as reals, unknown members gone
    // No work file is left in tmp after a save.
    EXPECT_FALSE(fs::exists(t / "tmp/eqs"));
}

TEST_F(equaliser_store_fixture, RefusedSettingsChangeNothing) {
    store.set_eqs_handler(std::string("[\"anna\",") + bass_json + "]");
    log.clear();
    // Refused because "order" is missing; the next call is refused because option x lacks id, gain
    // and filters.
    store.set_eqs_handler(R"(["anna", {"options":{}}])");  // no "order"
    store.set_eqs_handler(R"(["anna", {"options":{"x":{"name":"X"}},"order":[]}])");
    // A refused set adds no line beyond its own call line.
    EXPECT_EQ(log.size(), 2u);  // the two "Called wSetEqs with: " lines alone
    EXPECT_EQ(boost::json::parse(store.get_eqs_handler(R"(["anna"])")), boost::json::parse(bass_json));
    EXPECT_EQ(boost::json::parse(read_text(eqs_file("anna"))), boost::json::parse(bass_json));
}

TEST_F(equaliser_store_fixture, MalformedRequestsRaise) {
    // Empty text, a non-array, an empty array, a non-string voice, unterminated text and null all
    // throw from both handlers.
    for (const char* bad : {"", "{}", "[]", "[1]", "[\"anna\"", "null"}) {
        SCOPED_TRACE(bad);
        EXPECT_ANY_THROW(store.get_eqs_handler(bad));
        EXPECT_ANY_THROW(store.set_eqs_handler(bad));
    }
    EXPECT_ANY_THROW(store.set_eqs_handler(R"(["anna"])"));  // no settings
}

TEST_F(equaliser_store_fixture, VoiceNamesThatAreNotFolderNames) {
    // Files placed where an escaping name could land, so a leak would read as bass_json instead of
    // the empty settings.
    t.write("var/eqs", bass_json);
    t.write("secret/eqs", bass_json);
    for (const char* voice : {"", ".", "..", "../../secret", "a/b", "a\\\\b", "c:"}) {
        SCOPED_TRACE(voice);
        const std::string name = boost::json::serialize(boost::json::value(voice));
        EXPECT_EQ(store.get_eqs_handler("[" + name + "]"), empty_json);
        store.set_eqs_handler("[" + name + "," + bass_json + "]");
    }
    // Not even the voices folder is created for these names.
    EXPECT_FALSE(fs::exists(t / "var/voices"));
    EXPECT_FALSE(fs::exists(t / "tmp/eqs"));
}

TEST_F(equaliser_store_fixture, UnwritableFileKeepsTheStoredValue) {
    store.set_eqs_handler(std::string("[\"anna\",") + bass_json + "]");
    // tmp becomes a plain file, so the work folder cannot be used and the save fails.
    fs::remove_all(t / "tmp");
    t.write("tmp", "a file where the work folder should be");
    log.clear();
    store.set_eqs_handler(R"(["anna", {"options":{},"order":[]}])");
    // The call line and the error line.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].rfind("Error saving equaliser settings: ", 0), 0u) << log[1];
    EXPECT_EQ(boost::json::parse(store.get_eqs_handler(R"(["anna"])")), boost::json::parse(bass_json));
    EXPECT_EQ(boost::json::parse(read_text(eqs_file("anna"))), boost::json::parse(bass_json));
}

}  // namespace
}  // namespace Orvanel::app
