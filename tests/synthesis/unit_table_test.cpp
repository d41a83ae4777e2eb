// The unit table: reading "units.lab" and "units.data", and the overrides of
// a window's state sequence.
#include "synthesis/unit_table.hpp"

#include "support/error_text.hpp"
#include "support/temp_folder.hpp"
#include "support/voice_data_writer.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace Orvanel {
namespace {

using test::leaf_pdf;

// Two states per label; a spectrum stream of vector length 1 with three
// windows (3L = 3 values a state) whose trees give means 10, 20 by state;
// durations 4 and 6.
HTS_ModelSet two_state_set() {
    // Every label matches both trees, so a label's first state reads the pdf with means 10, 11, 12
    // and variances 1, and its second the pdf with means 20, 21, 22 and variances 2.
    test::voice_data v;
    v.num_states = 2;
    // Duration leaf means 4 and 6 give each label states of 4 and 6 frames, as the override test
    // checks before overriding.
    v.duration.pdfs = {{leaf_pdf({4, 6}, {1, 1})}};
    test::voice_stream mcp;
    mcp.name = "MCP";
    mcp.windows = {{1.0}, {-0.5, 0.0, 0.5}, {1.0, -2.0, 1.0}};
    mcp.model.trees = "{*}[2] a_1\n{*}[3] b_1\n";
    mcp.model.pdfs = {{leaf_pdf({10, 11, 12}, {1, 1, 1})}, {leaf_pdf({20, 21, 22}, {2, 2, 2})}};
    v.streams = {mcp};
    HTS_ModelSet ms;
    // EXPECT rather than ASSERT, since gtest's ASSERT macros can only be used in functions that
    // return void.
    EXPECT_TRUE(HTS_ModelSet_load_from_data(&ms, test::write_voice_data(v)));
    return ms;
}

// The float's bit pattern is copied through memcpy into a 32-bit integer and written
// little-endian, four bytes a value.
void put_float(std::string& out, float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    test::put_u32_le(out, bits);
}

// A 4-byte version, then every record's floats back to back with no count or separator, so records
// are matched to label names only by order.
std::string units_data(const std::vector<std::vector<float>>& records, std::uint32_t version = 0) {
    std::string out;
    test::put_u32_le(out, version);
    for (const auto& r : records)
        for (float f : r) put_float(out, f);
    return out;
}

// Two states of (duration mean, means m, m+1, m+2, duration variance, variances).
std::vector<float> unit(float d0, float d1, float m, float variance = 0.5f) {
    // Each state is 8 floats: duration mean, three means, duration variance, three variances.
    // unit(1, 1, 1) is 16 floats, 64 bytes, so the second state begins at byte 32 of a record; the
    // zero variances feed the 1e-7 floor checks.
    return {d0, m, m + 1, m + 2, 0, variance, 0, variance, d1, m + 10, m + 11, m + 12, 0.25f, variance, variance, 0};
}

TEST(UnitTable, ReadsRecordsRoundingDurationsAndTinyVariances) {
    const HTS_ModelSet ms = two_state_set();
    test::temp_folder dir;
    dir.write("units.lab", "x-a+y  x-b+y\n\tx-a+y\n");
    // Records go to names in order: the first to "x-a+y", the second to "x-b+y", and the third,
    // means 300, to "x-a+y" again, replacing the first.
    dir.write("units.data", units_data({unit(2.5f, 2.49f, 100), unit(7, 1, 200), unit(-3, 1e30f, 300)}));
    const unit_table t = load_unit_table(dir.path(), ms);
    ASSERT_EQ(t.size(), 2u);
    // The second "x-a+y" record wins; a negative mean gives 0 frames and a
    // huge one the longest state.
    const unit_entry& a = t.at("x-a+y");
    EXPECT_EQ(a.name, "x-a+y");
    ASSERT_EQ(a.states.size(), 2u);
    // -3 frames reads as 0 and 1e30 as HTS_max_state_frames.
    EXPECT_EQ(a.states[0].duration, 0u);
    EXPECT_EQ(a.states[1].duration, HTS_max_state_frames);
    const unit_entry& b = t.at("x-b+y");
    EXPECT_EQ(b.states[0].duration, 7u);
    EXPECT_EQ(b.states[0].spectrum_means, (std::vector<double>{200, 201, 202}));
    // A stored variance of 0 reads as 1e-7; a duration variance of 0 stays 0.
    EXPECT_EQ(b.states[0].spectrum_variances, (std::vector<double>{0.5, 1e-7, 0.5}));
    EXPECT_EQ(b.states[0].duration_variance, 0.0f);
    EXPECT_EQ(b.states[1].duration_variance, 0.25f);
    EXPECT_EQ(b.states[1].spectrum_variances, (std::vector<double>{0.5, 0.5, 1e-7}));

    // A label file with one name and no newline still reads; durations 2.5 and 2.49 round to 3 and
    // 2.
    dir.write("units.lab", "u");
    dir.write("units.data", units_data({unit(2.5f, 2.49f, 1)}));
    const unit_table rounded = load_unit_table(dir.path(), ms);
    EXPECT_EQ(rounded.at("u").states[0].duration, 3u);
    EXPECT_EQ(rounded.at("u").states[1].duration, 2u);
}

TEST(UnitTable, BadFilesGiveTheirMessages) {
    const HTS_ModelSet ms = two_state_set();
    const std::string full = units_data({unit(1, 1, 1)});
    // Offsets into the record after the 4-byte version: 0 duration mean,
    // 4 means, 16 duration variance, 20 variances.
    struct row {
        const char* lab;
        std::string data;
        const char* error;
    };
    // E.g. 4 + 28 holds the duration mean, the means, the duration variance and two of the three
    // variances, so the third is what fails; 4 + 32 + 3 completes the first state and cuts the
    // second's duration mean.
    const std::vector<row> rows = {
        {"u", "", "Can't read the version number"},
        {"u", full.substr(0, 3), "Can't read the version number"},
        {"u", units_data({}, 1), "Unsupported format version"},
        {"u", full.substr(0, 4 + 2), "Error reading duration mean"},
        {"u", full.substr(0, 4 + 8), "Error reading mgc mean"},
        {"u", full.substr(0, 4 + 16), "Error reading duration variance"},
        {"u", full.substr(0, 4 + 28), "Error reading mgc variance"},
        {"u", full.substr(0, 4 + 32 + 3), "Error reading duration mean"},  // second state
        {"u v", full, "Error reading duration mean"},                       // one record short
    };
    for (const auto& r : rows) {
        test::temp_folder dir;
        dir.write("units.lab", r.lab);
        dir.write("units.data", r.data);
        EXPECT_EQ(test::error_of([&] { load_unit_table(dir.path(), ms); }), r.error) << r.lab << " " << r.data.size();
        // Both loaders must fail with the same message for each row.
        EXPECT_EQ(test::error_of([&] { load_unit_table_from_bytes(r.lab, r.data, ms); }), r.error) << r.lab;
    }
    test::temp_folder dir;
    // A folder with neither file fails as a data file without even a version number.
    EXPECT_EQ(test::error_of([&] { load_unit_table(dir.path(), ms); }), "Can't read the version number");
    EXPECT_EQ(test::error_of([&] { load_unit_table("", ms); }), "Empty path component");
    // Data without a label file: an empty table.
    dir.write("units.data", full);
    // With no label names no record is read, so the unread record is no error and the table is
    // empty.
    EXPECT_TRUE(load_unit_table(dir.path(), ms).empty());
    EXPECT_TRUE(load_unit_table_from_bytes("", full, ms).empty());
}

TEST(UnitTable, ReadsFromMemoryWhatItReadsFromFiles) {
    const HTS_ModelSet ms = two_state_set();
    const std::string lab = "x-a+y  x-b+y\n\tx-a+y\n";
    const std::string data = units_data({unit(2.5f, 2.49f, 100), unit(7, 1, 200), unit(-3, 1e30f, 300)});
    test::temp_folder dir;
    dir.write("units.lab", lab);
    dir.write("units.data", data);
    const unit_table from_files = load_unit_table(dir.path(), ms);
    const unit_table from_memory = load_unit_table_from_bytes(lab, data, ms);
    ASSERT_EQ(from_memory.size(), from_files.size());
    for (const auto& [name, entry] : from_files) {
        SCOPED_TRACE(name);
        const unit_entry& other = from_memory.at(name);
        ASSERT_EQ(other.states.size(), entry.states.size());
        for (std::size_t i = 0; i < entry.states.size(); ++i) {
            EXPECT_EQ(other.states[i].duration, entry.states[i].duration);
            EXPECT_EQ(other.states[i].duration_variance, entry.states[i].duration_variance);
            EXPECT_EQ(other.states[i].spectrum_means, entry.states[i].spectrum_means);
            EXPECT_EQ(other.states[i].spectrum_variances, entry.states[i].spectrum_variances);
        }
    }
}

// The table holds "first" (means 500, durations 9, 8) and "unit" (means 100, durations 3, 5);
// "pause" has no unit.
TEST(UnitTable, OverridesTheUnitLabelsOfTheWindow) {
    const HTS_ModelSet ms = two_state_set();
    test::temp_folder dir;
    dir.write("units.lab", "first unit");
    dir.write("units.data", units_data({unit(9, 8, 500), unit(3, 5, 100)}));
    const unit_table table = load_unit_table(dir.path(), ms);

    HTS_Label label;
    HTS_Label_load_from_fp(&label, 16000, 80, std::vector<std::string>{"first", "pause", "unit"});
    label.committed_before = 1;
    HTS_SStreamSet sss;
    ASSERT_TRUE(HTS_SStreamSet_create(&sss, ms, label, false, 1.0, {1.0}, {{1.0}}, {{1.0}}));
    ASSERT_EQ(sss.duration, (std::vector<std::size_t>{4, 6, 4, 6, 4, 6}));

    apply_unit_overrides(table, label, &sss);
    // State 0 (j < nstate - 1) keeps its duration but takes the unit's
    // spectrum; the "pause" label keeps all the models gave.
    EXPECT_EQ(sss.duration, (std::vector<std::size_t>{4, 8, 4, 6, 3, 5}));
    EXPECT_EQ(sss.total_frame, 30u);
    const HTS_SStream& mcp = sss.sstream[0];
    // The first state keeps the model's duration yet takes the unit's means, 500 to 502.
    EXPECT_EQ(mcp.mean[0], (std::vector<double>{500, 501, 502}));
    EXPECT_EQ(mcp.mean[1], (std::vector<double>{510, 511, 512}));
    // The second state's variances come with the floor: the stored 0 reads as 1e-7.
    EXPECT_EQ(mcp.vari[1], (std::vector<double>{0.5, 0.5, 1e-7}));
    // The pause label's states keep the model means 10 to 12 and variances 2.
    EXPECT_EQ(mcp.mean[2], (std::vector<double>{10, 11, 12}));
    EXPECT_EQ(mcp.vari[3], (std::vector<double>{2, 2, 2}));
    // The last state, the second of "unit", reads m + 10 with m = 100, so 110 to 112.
    EXPECT_EQ(mcp.mean[5], (std::vector<double>{110, 111, 112}));
}

}  // namespace
}  // namespace Orvanel
