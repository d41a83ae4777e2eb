// The synthesis instance's settings from "voice.params" and the loading of its
// voice files: model, band-pass filters, unit table and patches.
#include "synthesis/hts_engine_impl.hpp"
#include "synthesis/str_hts_engine_impl.hpp"

#include "core/item.hpp"
#include "core/utterance.hpp"
#include "languages/language_front_ends.hpp"
#include "support/error_text.hpp"
#include "support/voice_data_writer.hpp"
#include "synthesis/voice_info.hpp"
#include "synthesis_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <numbers>
#include <optional>

namespace Orvanel {
namespace {

using test::leaf_pdf;

// Drives the base the way a synthesising instance does: it owns the record
// and loads it afresh on every load.
class model_instance : public hts_engine_impl {
public:
    // The name "test" is what get_name returns for this instance.
    explicit model_instance(const voice_info* info) : hts_engine_impl("test", info) {}
    // The instance owns its record, so it clears it on destruction.
    ~model_instance() override { HTS_Engine_clear(&record); }

    bool supports_quality(quality_t) const override { return true; }
    // A new instance over the same voice info, as the loading test checks through get_info.
    std::shared_ptr<hts_engine_impl> create() override { return std::make_shared<model_instance>(get_info()); }
    // loaded is false until loading succeeds, so a throwing load leaves voice_files_loaded false.
    // Clearing and reinitialising the record makes a second load replace the first model.
    void load_voice_files() override {
        loaded = false;
        HTS_Engine_clear(&record);
        HTS_Engine_initialize(&record);
        // load_model_files fills the record and returns the base frame period, which is 110
        // samples for the test voice.
        base_frame_period = load_model_files(&record);
        loaded = true;
    }
    bool voice_files_loaded() const noexcept override { return loaded; }
    void synthesize_utterance() override {}
    void clear_synthesis_state() override {}

    HTS_Engine record;
    std::size_t base_frame_period = 0;
    bool loaded = false;
};

using test::three_stream_voice;

// "units.data" of one unit per entry of durations: three states of (duration,
// six means, duration variance, six variances).
std::string units_data(const std::vector<float>& durations) {
    // A leading zero word, then for each unit three states of 14 little-endian float words: the
    // duration first and 1.0 for the other 13. Two durations therefore give 4 + 2 × 168 = 340
    // bytes.
    std::string out;
    test::put_u32_le(out, 0);
    for (float d : durations)
        for (int s = 0; s < 3; ++s)
            for (int i = 0; i < 14; ++i) {
                const float f = i == 0 ? d : 1.0f;
                std::uint32_t bits;
                std::memcpy(&bits, &f, 4);
                test::put_u32_le(out, bits);
            }
    return out;
}

struct instance_fixture : test::synthesis_fixture {
    instance_fixture() {
        data.add_language("ru", test::built_in_language("Russian"));
        // The language list is built in place from the Russian folder, a dictionary folder, the
        // logger and the front ends; each voice_info below refers to it.
        languages.emplace(find_resource_dirs(params(), "language"), t / "dicts", logger, language_front_ends());
    }

    // A voice folder with the files given and its description.
    voice_info& voice(const std::string& params, std::uint32_t format = 3) {
        // Folders are named v0, v1, … by how many voices exist, so repeated calls never collide.
        const std::string folder = data.add_voice("v" + std::to_string(infos.size()),
                                                  test::voice_in("Anna", "Russian", format, 0));
        // voice.params is written only when non-empty, so an empty string tests the defaults.
        if (!params.empty()) std::ofstream(folder + "/voice.params") << params;
        // The fixture owns each voice_info, so pointers handed to instances stay valid for the
        // fixture's lifetime.
        infos.push_back(std::make_unique<voice_info>(format, folder, *languages));
        infos.back()->set_stream_settings(streams);
        return *infos.back();
    }

    std::shared_ptr<stream_settings> streams = std::make_shared<stream_settings>();
    std::optional<language_list> languages;
    std::vector<std::unique_ptr<voice_info>> infos;
};

TEST(SynthesisInstance, VoiceParamsSetTheSettingsAndTheKey) {
    instance_fixture f;
    const double ln2 = std::numbers::ln2;
    struct row {
        const char* params;
        double key_level;  // 0: none
        double beta, voicing, gain;
    };
    // Row two shows beta accepting -0.5, voicing clamped from 1.5 to 1.0, and an unreadable gain
    // keeping 1.0. Row three takes key=220, skipping the "; " comment line and anything under
    // "[later]". Rows four and five clamp keys into 50–500 Hz: 20 becomes 50 and 900 becomes 500.
    const std::vector<row> rows = {
        {"", 0, 0.4, 0.5, 1.0},
        {"beta=-0.5\nvoicing=1.5\ngain=x\n", 0, -0.5, 1.0, 1.0},
        {"key=220\n; key=300\n[later]\nkey=400\n", std::log(220.0), 0.4, 0.5, 1.0},
        {"key=20\n", std::log(50.0), 0.4, 0.5, 1.0},
        {"key=900\nunknown=1\ngain=1.5\n", std::log(500.0), 0.4, 0.5, 1.5},
    };
    for (const auto& r : rows) {
        // Each row gets a new voice folder with its own voice.params.
        model_instance i(&f.voice(r.params));
        EXPECT_EQ(i.get_name(), "test");
        EXPECT_DOUBLE_EQ(i.beta.get(), r.beta) << r.params;
        EXPECT_DOUBLE_EQ(i.voicing.get(), r.voicing) << r.params;
        EXPECT_DOUBLE_EQ(i.gain.get(), r.gain) << r.params;
        const key_levels& k = i.get_key_levels();
        if (r.key_level == 0) {
            // Without a key the level is -1e10 and the key setting keeps its default of 200.
            EXPECT_EQ(k.key, -1e10) << r.params;
            EXPECT_EQ(i.key.get(), 200u);
        } else {
            EXPECT_DOUBLE_EQ(k.key, r.key_level) << r.params;
            // The band spans half an octave (ln2/2) each side of the key's log, with the top a
            // further ln2/6 up. For 220 Hz, low is about 5.394 − 0.347.
            EXPECT_DOUBLE_EQ(k.low, r.key_level - ln2 / 2);
            EXPECT_DOUBLE_EQ(k.high, r.key_level + ln2 / 2);
            EXPECT_DOUBLE_EQ(k.top, r.key_level + ln2 / 2 + ln2 / 6);
        }
    }
    // Minimum quality gives 16 kHz except for format 3 voices.
    model_instance format4(&f.voice("", 4)), format3(&f.voice("", 3));
    EXPECT_EQ(format4.get_sample_rate(quality_min), 16000u);
    EXPECT_EQ(format4.get_sample_rate(quality_std), 24000u);
    EXPECT_EQ(format3.get_sample_rate(quality_min), 24000u);
    EXPECT_EQ(format3.sample_rate.get(), 24000u);
}

TEST(SynthesisInstance, LoadsTheModelAndItsSideFiles) {
    instance_fixture f;
    model_instance i(&f.voice("beta=-0.5\nvoicing=0.75\n"));
    // The model path starts empty, and loading rejects it before touching any file.
    EXPECT_EQ(test::error_of([&] { i.load_voice_files(); }), "Empty path component");
    test::temp_folder m;
    i.model_path = m.path();
    // An empty folder has no voice.data, so the model fails to initialise and the record holds no
    // states.
    EXPECT_EQ(test::error_of([&] { i.load_voice_files(); }), "HTS Engine initialization error");
    EXPECT_EQ(i.record.ms.num_states, 0u);

    m.write("voice.data", three_stream_voice());
    EXPECT_EQ(test::error_of([&] { i.load_voice_files(); }), "Unable to open " + m.path() + "/bpf.txt");
    EXPECT_EQ(i.record.ms.num_states, 3u);  // the model stays loaded

    // Two filters of three coefficients; the seventh number and the trailing word are never read.
    // The unit labels "a" and "b" match the two durations written to units.data.
    m.write("bpf.txt", "2 3\n 0.5 -1e-3 2\n\t4 5 6 7 trailing");
    m.write("units.lab", "a b");
    m.write("units.data", units_data({2.5f, 7}));
    m.write("dur.patch", "2 1 0 9.5\n2 1 9 4\n2 1 1 8 extra text\n2 1\n2 1 2 99\n");
    m.write("lf0.patch", "2 1 0 6.25\n-1 1 0 1\n2 1 1 7\n");
    i.load_voice_files();
    // The sample rate and frame period come from the loaded voice data.
    EXPECT_EQ(i.sample_rate.get(), 22050u);
    EXPECT_EQ(i.base_frame_period, 110u);
    EXPECT_EQ(i.record.audio_buff_size, 110u);
    EXPECT_EQ(i.record.bpf.count, 2u);
    EXPECT_EQ(i.record.bpf.filters, (std::vector<std::vector<double>>{{0.5, -1e-3, 2}, {4, 5, 6}}));
    EXPECT_EQ(i.record.beta, 0.0);
    // The voicing value from voice.params ends up in the record's second threshold slot.
    EXPECT_EQ(i.record.msd_threshold[1], 0.75);
    ASSERT_NE(i.get_unit_table(), nullptr);
    // The unit table stores the fractional duration 2.5 as 3 frames.
    EXPECT_EQ(i.get_unit_table()->at("a").states[0].duration, 3u);
    // Duration pdf of tree 2 leaf 1: means 2 3 2, variances 1 1 1. Position 9
    // is outside the pdf and skipped; "2 1" ends the patch.
    EXPECT_EQ(i.record.ms.duration[0].pdf[0], (std::vector<float>{9.5f, 8, 2, 1, 1, 1}));
    // A minus sign is no unsigned number: the line ends the patch.
    EXPECT_EQ(i.record.ms.stream[0][1].pdf[0], (std::vector<float>{6.25f, 0, 0.01f, 0.01f, 0.9f}));

    // A second load replaces the model; a failing unit table keeps the first.
    m.write("units.data", "bad");
    m.write("dur.patch", "");
    i.load_voice_files();
    // With dur.patch empty, the reloaded model has the unpatched duration means. The unit table
    // still holds the earlier load's units.
    EXPECT_EQ(i.record.ms.duration[0].pdf[0], (std::vector<float>{2, 3, 2, 1, 1, 1}));
    ASSERT_NE(i.get_unit_table(), nullptr);
    EXPECT_EQ(i.get_unit_table()->at("b").states[2].duration, 7u);
    auto other = i.create();
    // create shares the voice description rather than copying it.
    EXPECT_EQ(other->get_info(), i.get_info());
}

TEST(SynthesisInstance, BadFilterBanksGiveTheirMessages) {
    struct row {
        const char* text;
        const char* error;
    };
    const std::vector<row> rows = {
        {"", "Cannot read number of filters"},
        {"x 2", "Cannot read number of filters"},
        {"-1 2", "Cannot read number of filters"},
        {"2", "Cannot read length of filters"},
        {"2 -3", "Cannot read length of filters"},
        {"2 3 1 2 3 4 5", "Cannot read filter coefficient"},
        {"4000000000 4000000000 1", "Cannot read filter coefficient"},
        {"2 1 1 y", "Cannot read filter coefficient"},
        {"0 5", "no error"},
    };
    test::temp_folder t;
    for (const auto& r : rows) {
        // Filled with a sentinel bank so a failed read can be seen to leave the filters untouched.
        bandpass_filter_bank bank{1, 1, {{3.0}}};
        const std::string path = t.write("bpf.txt", r.text);
        EXPECT_EQ(test::error_of([&] { read_bandpass_filter_bank(path, &bank); }), r.error) << r.text;
        // A successful read, such as "0 5", replaces the sentinel, so only failing rows are
        // checked for it.
        if (std::string(r.error) != "no error") {
            EXPECT_EQ(bank.filters, (std::vector<std::vector<double>>{{3.0}}));
        }
        bandpass_filter_bank from_text{1, 1, {{3.0}}};
        // Reading from text gives the same message and the same filters as reading the file.
        EXPECT_EQ(test::error_of([&] { read_bandpass_filter_bank_text(r.text, &from_text); }), r.error) << r.text;
        EXPECT_EQ(from_text.filters, bank.filters) << r.text;
    }
}

TEST(SynthesisInstance, AFilterCountWithoutCoefficientsAllocatesNothing) {
    // Four billion filters of length 0: nothing to read, nothing to hold.
    for (const char* text : {"4000000000 0", "3 0 trailing", "0 0"}) {
        bandpass_filter_bank bank{1, 1, {{3.0}}};
        read_bandpass_filter_bank_text(text, &bank);
        EXPECT_EQ(bank.length, 0u) << text;
        EXPECT_TRUE(bank.filters.empty()) << text;
    }
    bandpass_filter_bank bank;
    read_bandpass_filter_bank_text("4000000000 0", &bank);
    // The count is kept as read even though no filter is stored.
    EXPECT_EQ(bank.count, 4000000000u);
}

TEST(SynthesisInstance, SideFileTextsReadLikeTheirFiles) {
    test::temp_folder t;
    const std::string bpf = "2 3\n 0.5 -1e-3 2\n\t4 5 6 7 trailing";
    bandpass_filter_bank from_file, from_text;
    read_bandpass_filter_bank(t.write("bpf.txt", bpf), &from_file);
    read_bandpass_filter_bank_text(bpf, &from_text);
    EXPECT_EQ(from_text.count, 2u);
    EXPECT_EQ(from_text.length, 3u);
    EXPECT_EQ(from_text.filters, from_file.filters);

    // The patch rows of the loading test: a position outside the pdf is
    // skipped, a line of two numbers ends the patch.
    const std::string patch = "2 1 0 9.5\n2 1 9 4\n2 1 1 8 extra text\n2 1\n2 1 2 99\n";
    HTS_Engine patched;
    HTS_Engine_initialize(&patched);
    // The model is loaded from bytes rather than files, so the patch is the only change.
    ASSERT_TRUE(HTS_Engine_load_from_data(&patched, three_stream_voice()));
    apply_model_patch_text(&patched.ms.duration[0], patch);
    EXPECT_EQ(patched.ms.duration[0].pdf[0], (std::vector<float>{9.5f, 8, 2, 1, 1, 1}));
    apply_model_patch_text(&patched.ms.duration[0], "");
    // The "x" in the first line is not a number, so the patch ends before the valid line that
    // follows. The earlier values survive.
    apply_model_patch_text(&patched.ms.duration[0], "x 1 0 1\n2 1 0 1\n");
    EXPECT_EQ(patched.ms.duration[0].pdf[0], (std::vector<float>{9.5f, 8, 2, 1, 1, 1}));
    HTS_Engine_clear(&patched);
}

// Counts the samples that reach the end of the chain; can ask for a stop
// after a number of samples, or throw.
struct counting_sink : output_processor {
    // A throwing sink tests that the loop stops cleanly. stop_after 0 means never ask for a stop;
    // otherwise the stop flag is set once the count reaches it.
    void process() override {
        if (throws) throw std::runtime_error("sink failed");
        count += input_buffer.size();
        if (stop_after != 0 && count >= stop_after) output->stop_requested = true;
    }
    // Blocks of one sample let a stop land on an exact count, which is why the stop test expects
    // exactly 10.
    std::uint64_t block_size() const override { return 1; }
    std::size_t count = 0;
    std::size_t stop_after = 0;
    bool throws = false;
    synthesis_output* output = nullptr;
};

// A loaded streaming instance over the three-stream voice, with an input
// list of the label texts and a counting chain.
struct loop_fixture : instance_fixture {
    // The instance is emplaced over a new voice, and the model files go into a folder of the
    // fixture's own. The band-pass file holds two filters of three coefficients.
    explicit loop_fixture(const std::vector<std::string>& texts, const std::string& params = "") {
        instance.emplace(&voice(params));
        m.write("voice.data", three_stream_voice());
        m.write("bpf.txt", "2 3 0.25 0.5 0.25 -0.25 0.5 -0.25");
        instance->model_path = m.path();
        for (const auto& t : texts) {
            synthesis_label l;
            l.label = t;
            labels.push_back(l);
        }
        // The chain has a single processor, and the sink keeps the output so it can raise the stop
        // flag.
        out.first_processor = &sink;
        sink.output = &out;
    }

    // Loading comes first. The labels and the output are then attached, and the state cleared,
    // before synthesis starts.
    void run() {
        instance->load_voice_files();
        instance->labels = &labels;
        instance->output = &out;
        instance->clear_synthesis_state();
        instance->synthesize_utterance();
    }

    // Frame counts by label, and whether the positions follow each other.
    std::vector<std::uint32_t> frame_counts() const {
        std::vector<std::uint32_t> counts;
        std::uint32_t next = 0;
        for (const auto& l : labels) {
            EXPECT_EQ(l.start_frame, next);
            EXPECT_EQ(l.start_sample, l.start_frame * 110u);
            EXPECT_EQ(l.sample_count, l.frame_count * 110u);
            next = l.start_frame + l.frame_count;
            counts.push_back(l.frame_count);
        }
        return counts;
    }

    test::temp_folder m;
    std::optional<str_hts_engine_impl> instance;
    synthesis_input labels;
    counting_sink sink;
    synthesis_output out;
};

TEST(SynthesisLoop, WindowedAndWholeUtterancesCommitTheSameFrames) {
    // Durations 2, 3, 2 frames a label (the very first label's states but its
    // last take one frame each: 1, 1, 2).
    const std::vector<std::uint32_t> expected = {4, 7, 7, 7, 7, 7};
    loop_fixture windowed({"a", "b", "c", "d", "e", "f"});
    windowed.run();
    EXPECT_EQ(windowed.frame_counts(), expected);
    // 4 + 5 × 7 = 39 frames of 110 samples each reach the sink.
    EXPECT_EQ(windowed.sink.count, 39u * 110);
    // The windowed run committed 3 labels early; the whole-utterance run below commits none early.
    EXPECT_EQ(windowed.instance->get_model()->committed_before, 3u);
    EXPECT_FALSE(windowed.instance->in_unit_mode());

    loop_fixture whole({"a", "b", "c", "d", "e", "f"});
    // Quality mode 3 synthesises the utterance as one piece; the instance supports that mode but
    // not minimum quality.
    whole.instance->quality_mode = 3;
    whole.run();
    EXPECT_EQ(whole.frame_counts(), expected);
    EXPECT_EQ(whole.sink.count, 39u * 110);
    EXPECT_EQ(whole.instance->get_model()->committed_before, 0u);
    EXPECT_TRUE(whole.instance->supports_quality(quality_t(3)));
    EXPECT_FALSE(whole.instance->supports_quality(quality_min));

    loop_fixture short_one({"a", "b"});
    short_one.run();
    // Two labels give 4 + 7 = 11 frames.
    EXPECT_EQ(short_one.frame_counts(), (std::vector<std::uint32_t>{4, 7}));
    EXPECT_EQ(short_one.sink.count, 11u * 110);
}

TEST(SynthesisLoop, DurationFactorsRateAndUnits) {
    // A segment without "dur_mod" keeps the factor 1.
    utterance utt;
    item& plain = utt.add_relation("Segment").append();
    plain.set("name", value("b"));
    loop_fixture f({"a", "b", "c"});
    // The second label gets a segment without a duration factor; its count stays 7.
    std::next(f.labels.begin())->item = &plain;
    f.run();
    EXPECT_EQ(f.frame_counts(), (std::vector<std::uint32_t>{4, 7, 7}));

    // A slower native rate lengthens the frame period: 110 / 0.5 = 220.
    loop_fixture rate({"a", "b"});
    rate.instance->native_rate_limit = 0.5;
    rate.run();
    EXPECT_EQ(rate.labels.back().sample_count, 7u * 220);
    // 11 frames of 220 samples.
    EXPECT_EQ(rate.sink.count, 11u * 220);

    // Every inner label a unit: one window with the table's durations.
    loop_fixture units({"a", "u", "u", "u", "b", "c"});
    // The label "u" becomes a unit whose three states each last 5 frames.
    units.m.write("units.lab", "u");
    std::string data;
    test::put_u32_le(data, 0);
    for (int s = 0; s < 3; ++s)
        for (int i = 0; i < 14; ++i) {
            // Word 0 is the duration, words 1–6 the means and the rest the variances.
            const float v = i == 0 ? 5.0f : (i < 7 ? 0.1f : 1.0f);
            std::uint32_t bits;
            std::memcpy(&bits, &v, 4);
            test::put_u32_le(data, bits);
        }
    units.m.write("units.data", data);
    units.run();
    // "b" is an inner label that is not a unit, so unit mode stays off.
    EXPECT_FALSE(units.instance->in_unit_mode());  // "b" is no unit
    // Removing "b" leaves a, u, u, u, c, whose inner labels are all units.
    units.labels.erase(std::prev(units.labels.end(), 2));
    units.instance->clear_synthesis_state();
    units.instance->synthesize_utterance();
    EXPECT_TRUE(units.instance->in_unit_mode());
    // Each unit runs 3 × 5 = 15 frames; the first label keeps 4 and the last keeps 7.
    EXPECT_EQ(units.frame_counts(), (std::vector<std::uint32_t>{4, 15, 15, 15, 7}));
}

TEST(SynthesisLoop, StopsAndFailures) {
    loop_fixture stopped({"a", "b", "c", "d", "e", "f"});
    // The stop is requested after 10 samples, and no further sample reaches the sink.
    stopped.sink.stop_after = 10;
    stopped.run();
    EXPECT_EQ(stopped.sink.count, 10u);
    EXPECT_TRUE(stopped.out.stop_requested);

    loop_fixture failing({"a", "b", "c", "d"});
    failing.sink.throws = true;
    // The sink's exception does not escape synthesis; the loop sets the stop flag instead.
    EXPECT_NO_THROW(failing.run());
    EXPECT_TRUE(failing.out.stop_requested);

    loop_fixture empty({});
    // An utterance with no labels fails with the generic synthesis error.
    EXPECT_EQ(test::error_of([&] { empty.run(); }), "HTS synthesis error");
    // A label without text and without a segment to make it from.
    loop_fixture unlabelled({"a", ""});
    EXPECT_EQ(test::error_of([&] { unlabelled.run(); }), "Synthesis label has no segment");
    // A voice that was not enabled when its engine was built does not speak.
    loop_fixture disabled({"a"});
    disabled.instance->load_voice_files();
    // Removing the stream settings after loading makes synthesis fail as for a disabled voice.
    disabled.infos.back()->set_stream_settings(nullptr);
    disabled.instance->labels = &disabled.labels;
    EXPECT_EQ(test::error_of([&] { disabled.instance->synthesize_utterance(); }), "HTS synthesis error");
    voice_info& info = empty.voice("");
    // Never loaded: synthesis fails, the name is "stream", and the model path defaults to the
    // voice's data folder.
    str_hts_engine_impl unloaded(&info);
    EXPECT_EQ(test::error_of([&] { unloaded.synthesize_utterance(); }), "HTS synthesis error");
    EXPECT_EQ(unloaded.get_name(), "stream");
    EXPECT_EQ(unloaded.model_path, info.get_data_path());

    // A duration factor that is not a real number.
    utterance utt;
    item& odd = utt.add_relation("Segment").append();
    // dur_mod holds a string instead of a number, so reading it as a real number throws
    // std::bad_cast.
    odd.set("dur_mod", value(std::string("2")));
    loop_fixture bad({"a"});
    bad.labels.front().item = &odd;
    EXPECT_EQ(test::error_of([&] { bad.run(); }), "std::bad_cast");
}

}  // namespace
}  // namespace Orvanel
