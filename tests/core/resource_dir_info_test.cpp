/*
 * Checks resource_dir_info, which reads a folder's "<type>.info" file of "key = value" lines into
 * settings that share one lock. Other .info files in the folder are ignored, and a missing file
 * leaves every setting at its default. For a language, language_name falls back to name. For a
 * voice it has no fall-back, and data_only and language_name keep their defaults whatever the file
 * says.
 */
#include "core/resource_dir_info.hpp"

#include <optional>

#include <gtest/gtest.h>

#include "support/temp_folder.hpp"

namespace Orvanel {
namespace {

TEST(ResourceDirInfo, ReadsTheFoldersInfoFile) {
    struct row {
        std::string type;
        std::optional<std::string> info;  // none: no file
        bool data_only;
        std::string name, language_name;
        std::uint32_t format, revision;
    };
    // Values that do not fit are not taken: "maybe" and -1 leave defaults and "abc" gives 0, while
    // "7 (beta)" reads as 7 and a format of 150 is held at 100. Keys match in any case, and keys
    // after a bracketed section line are not read.
    const row rows[] = {
        {"language", "name = Russian\n", false, "Russian", "Russian", 0, 0},
        {"language", "name = Vietnamese\nlanguage_name = vi\ndata_only = yes\nformat = 1\nrevision = 12\n", true,
         "Vietnamese", "vi", 1, 12},
        {"voice", "name = Anna\ndata_only = true\nlanguage_name = Russian\nformat = 3\n", false, "Anna", "", 3, 0},
        {"language", "format = 150\nrevision = -1\ndata_only = maybe\n", false, "", "", 100, 0},
        {"language", "format = abc\nrevision = 7 (beta)\nname=\n", false, "", "", 0, 7},
        {"language", "NAME = Tatar\n[extra]\nformat = 5\n", false, "Tatar", "Tatar", 0, 0},
        {"voice", std::nullopt, false, "", "", 0, 0},
        {"language", std::nullopt, false, "", "", 0, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.type + ": " + r.info.value_or("(no file)"));
        test::temp_folder t;
        if (r.info) t.write(r.type + ".info", *r.info);
        // A file named for a different type checks that only the file named after this type is
        // read.
        t.write("other.info", "name = wrong\n");
        resource_dir_info info(r.type, t.path());
        EXPECT_EQ(info.type, r.type);
        EXPECT_EQ(info.path, t.path());
        EXPECT_EQ(info.data_only.get(), r.data_only);
        EXPECT_EQ(info.name.get(), r.name);
        EXPECT_EQ(info.language_name.get(), r.language_name);
        EXPECT_EQ(info.format.get(), r.format);
        EXPECT_EQ(info.revision.get(), r.revision);
    }
}

TEST(ResourceDirInfo, SettingsKeepTheirLockAfterReading) {
    test::temp_folder t;
    t.write("language.info", "name = Georgian\n");
    resource_dir_info info("language", t.path());
    ASSERT_TRUE(info.name.get_lock());
    EXPECT_EQ(info.name.get_lock(), info.format.get_lock());
    EXPECT_EQ(info.language_name.get_fallback(), &info.name);
    // Changing name after loading reaches language_name through the fall-back link.
    ASSERT_TRUE(info.name.set_value("Other"));
    EXPECT_EQ(info.language_name.get(), "Other");

    resource_dir_info voice("voice", t.path());
    EXPECT_FALSE(voice.data_only.get_lock());  // never registered for a voice
    EXPECT_EQ(voice.language_name.get_fallback(), nullptr);
}

}  // namespace
}  // namespace Orvanel
