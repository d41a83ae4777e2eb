/*
 * Checks build_inventory, which scans a data folder's language and voice info files into a JSON
 * object. The object has "il" and "iv" lists of ids and versions, plus an "nvda" object when one
 * is given. Packages whose info cannot be read are left out and reported through the log function.
 */
#include "app/inventory.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include "support/temp_folder.hpp"

namespace Orvanel::app {
namespace {

// The voices are written boris before anna, yet anna comes first in the result, so each list is
// sorted by id; each package's format becomes major and its revision becomes minor.
TEST(Inventory, ListsInstalledPackagesInOrder) {
    test::temp_folder data;
    data.write("languages/russian/language.info", "name=Russian\nformat=2\nrevision=7\n");
    data.write("voices/boris/voice.info", "name=Boris\nlanguage=Russian\nformat=1\nrevision=0\n");
    data.write("voices/anna/voice.info", "name=Anna\nlanguage=Russian\nformat=3\nrevision=12\n");
    data.write("voices/broken/voice.info", "name=Broken\nlanguage=Russian\nformat=x\nrevision=1\n");
    data.write("voices/stray.txt", "");
    std::vector<std::string> log;
    const auto inventory = build_inventory(data.path(), std::nullopt, [&](const std::string& l) { log.push_back(l); });
    EXPECT_EQ(boost::json::serialize(inventory),
              R"({"il":[{"id":"russian","version":{"major":2,"minor":7}}],)"
              R"("iv":[{"id":"anna","version":{"major":3,"minor":12}},{"id":"boris","version":{"major":1,"minor":0}}]})");
    // Only the broken voice, whose format is not a number, produces a log line; stray.txt is a
    // file, not a package folder, and is passed over without a message.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].rfind("Error reading info: ", 0), 0u) << log[0];
}

TEST(Inventory, EmptyDataFolderAndScreenReader) {
    test::temp_folder data;
    const boost::json::object nvda{{"addon_version", "1.2"}, {"nvda_installed", false}, {"addon_installed", true}};
    // A null log function is accepted when nothing is expected to be logged, and an empty data
    // folder still yields both lists, empty.
    const auto inventory = build_inventory(data.path(), nvda, nullptr);
    EXPECT_EQ(boost::json::serialize(inventory),
              R"({"il":[],"iv":[],"nvda":{"addon_version":"1.2","nvda_installed":false,"addon_installed":true}})");
}

}  // namespace
}  // namespace Orvanel::app
