#include "platform/speech.hpp"

#include <gtest/gtest.h>

#include "support/platform/fake_speech.hpp"

namespace Orvanel::platform {
namespace {

TEST(SpeechAttributes, Lookup) {
    const std::string a = "Vendor=Orvanel-Kestra;Name=Anna Maria;Flag";
    EXPECT_EQ(speech_attribute(a, "Vendor"), "Orvanel-Kestra");
    EXPECT_EQ(speech_attribute(a, "Name"), "Anna Maria");
    EXPECT_EQ(speech_attribute(a, "Flag"), "");
    EXPECT_EQ(speech_attribute(a, "Language"), std::nullopt);
    EXPECT_EQ(speech_attribute("Name=", "Name"), "");
    EXPECT_EQ(speech_attribute("", "Name"), std::nullopt);
}

// The real backend never reports a voice that no output module provides,
// whether or not a speech service runs on this machine.
TEST(SpeechDispatcherBackend, UnknownVendorIsNotFound) {
    auto system = make_speech_dispatcher_system([](std::function<void()> f) { f(); });
    std::optional<speech_token> token;
    const auto r = system->find_best_token("Vendor=Orvanel-Kestra-missing;Name=Nobody", "VendorPreferred", token);
    EXPECT_FALSE(speech_succeeded(r));
    EXPECT_TRUE(r == speech_error_not_found || r == speech_error_unavailable) << r;
    EXPECT_FALSE(token);
    EXPECT_EQ(system->find_best_token("Name=Nobody", "", token), speech_error_invalid_argument);
}

TEST(FakeSpeech, FindsByAttributes) {
    fake_speech_system fake;
    fake.tokens = {{"Orvanel-Kestra", "Anna"}, {"Orvanel-Kestra", "Boris"}};
    std::optional<speech_token> token;
    EXPECT_EQ(fake.find_best_token("Vendor=Orvanel-Kestra;Name=Boris", "", token), speech_ok);
    ASSERT_TRUE(token);
    EXPECT_EQ(token->name, "Boris");
    EXPECT_EQ(fake.find_best_token("Vendor=Other;Name=Boris", "", token), speech_error_not_found);
    EXPECT_FALSE(token);
}

}  // namespace
}  // namespace Orvanel::platform
