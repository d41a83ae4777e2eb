// The road from an analysed utterance to samples: labels made by the
// utterance's language, duration factors, the utterance's speaking rate and
// voice, and synthesis instances lent by a voice.
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <latch>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/item.hpp"
#include "core/utterance.hpp"
#include "language/language.hpp"
#include "language/language_info.hpp"
#include "language/test_language.hpp"
#include "support/error_text.hpp"
#include "support/language_files.hpp"
#include "support/utterance_builder.hpp"
#include "support/voice_data_writer.hpp"
#include "core/equaliser.hpp"
#include "synthesis/engine.hpp"
#include "synthesis/str_hts_engine_impl.hpp"
#include "synthesis/voice.hpp"
#include "synthesis/voice_info.hpp"
#include "failing_allocations.hpp"
#include "synthesis_fixture.hpp"

namespace Orvanel {
namespace {

using test::leaf_pdf;

// A label format that names the segment and its neighbours, the syllable's
// stress and the utterance type.
const char* const label_format =
    "<labelling><format><p name=\"prev_name\"/>^<p name=\"name\"/>-<p name=\"next_name\"/>"
    "/A:<p name=\"syl_stress\"/>/T:<p name=\"utt_type\"/></format></labelling>";

constexpr std::size_t frame_period = 110;

// Segments named "a" take 4 frames a state, the others 2, 3 and 2.
std::string demo_voice_data() {
    return test::three_stream_voice({"QS \"C-a\" { \"*^a-*\" }\n{*}[2]\n{\n0 \"C-a\" \"dur_2\" \"dur_1\"\n}\n",
                                     {{leaf_pdf({4, 4, 4}, {1, 1, 1}), leaf_pdf({2, 3, 2}, {1, 1, 1})}}});
}

void write_file(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// An installation of one data-only language, "Demo" (letters a, b, c spoken
// as the phonemes of the same names, "labelling.xml" above), and its voice
// "Vera", which lists the utterance type "question".
struct road_fixture : test::synthesis_fixture {
    // voice_params: the voice's "voice.params"; config: the per-user config.json.
    explicit road_fixture(const std::string& format = label_format, const std::string& voice_params = "",
                          const std::string& config = "") {
        const std::string language_folder = data.add_language("demo", test::data_only_language("Demo"));
        test::language_file_set files = test::base_language_files();
        files["g2p.fst"] = test::identity_fst();
        files["lseq.fst"] = test::identity_fst();
        files["labelling.xml"] = format;
        test::write_language_files(language_folder, files);
        voice_folder = data.add_voice(
            "vera", test::voice_folder{"Vera", "Demo", 3, 0, std::nullopt, "extra_utt_types = question\n"});
        write_file(voice_folder + "/voice.data", demo_voice_data());
        write_file(voice_folder + "/bpf.txt", "2 3 0.25 0.5 0.25 -0.25 0.5 -0.25");
        if (!voice_params.empty()) write_file(voice_folder + "/voice.params", voice_params);
        if (!config.empty()) write_config_json(config);
        built.emplace(params());
        info = built->get_voice_list().find("Vera")->second;
        lang = resource_info_get_instance<language>(*info->get_language());
        speaker = resource_info_get_instance<voice>(*info);
    }

    std::string voice_folder;
    std::optional<engine> built;
    std::shared_ptr<voice_info> info;
    std::shared_ptr<language> lang;
    std::shared_ptr<voice> speaker;
};

// One phrase of the words, analysed with the language's own steps: each word
// is a token whose word items the language makes and transcribes, each word
// one syllable of its segments, then the language's stressing of one-syllable
// words and its post-lexical rules. Relations: Token, TokStructure, Word,
// Phrase, Transcription, Syllable, SylStructure, Segment.
std::unique_ptr<utterance> analyse(const std::shared_ptr<const language>& lang, const std::vector<std::string>& words) {
    auto utt = std::make_unique<utterance>(lang);
    relation& tokens = utt->add_relation("Token");
    relation& token_structure = utt->add_relation("TokStructure");
    relation& word_relation = utt->add_relation("Word");
    item& phrase = utt->add_relation("Phrase").append();
    phrase.set("name", "phrase");
    relation& transcription = utt->add_relation("Transcription");
    relation& syllables = utt->add_relation("Syllable");
    relation& structure = utt->add_relation("SylStructure");
    relation& segments = utt->add_relation("Segment");
    for (const std::string& text : words) {
        item& token = tokens.append();
        token.set("name", text);
        token.set("pos", "word");
        item& token_in_structure = token_structure.append(token);
        lang->make_word_items(token_in_structure, text);
        for (item* word = token_in_structure.first_child(); word != nullptr; word = word->next()) {
            word_relation.append(*word);
            phrase.append_child(*word);
            item& word_in_transcription = transcription.append(*word);
            lang->build_word_transcription(word_in_transcription);
            item& syllable = syllables.append();
            syllable.set("stress", "0");
            item& syllable_in_structure = structure.append(*word).append_child(syllable);
            for (item* segment = word_in_transcription.first_child(); segment != nullptr; segment = segment->next()) {
                segments.append(*segment);
                syllable_in_structure.append_child(*segment);
            }
        }
    }
    lang->stress_monosyllables(*utt);
    lang->apply_post_lexical_rules(*utt);
    return utt;
}

// The input list of an utterance: one entry per segment, labels not yet made.
synthesis_input input_of(utterance& utt) {
    synthesis_input labels;
    for (item* segment = utt.get_relation("Segment").head(); segment != nullptr; segment = segment->next()) {
        synthesis_label l;
        l.item = segment;
        labels.push_back(l);
    }
    return labels;
}

// Counts and keeps the samples that reach the end of the chain.
struct counting_sink : output_processor {
    void process() override {
        count += input_buffer.size();
        kept.insert(kept.end(), input_buffer.begin(), input_buffer.end());
    }
    std::uint64_t block_size() const override { return 1; }
    std::size_t count = 0;
    std::vector<double> kept;
};

struct spoken {
    std::size_t samples = 0;
    std::size_t frames = 0;
    std::size_t period = 0;
    std::vector<std::uint32_t> frame_counts;
    std::vector<double> kept;
};

// Synthesises the input list with the instance, the way a caller does: attach
// the input and output, clear, synthesise.
spoken speak_with(hts_engine_impl& instance, synthesis_input& labels, double native_rate_limit = 1.0) {
    counting_sink sink;
    synthesis_output out;
    out.first_processor = &sink;
    instance.labels = &labels;
    instance.output = &out;
    instance.native_rate_limit = native_rate_limit;
    instance.clear_synthesis_state();
    instance.synthesize_utterance();
    instance.labels = nullptr;
    instance.output = nullptr;
    spoken result;
    result.samples = sink.count;
    result.kept = std::move(sink.kept);
    result.period = dynamic_cast<str_hts_engine_impl&>(instance).get_model()->fperiod;
    for (const synthesis_label& l : labels) {
        result.frame_counts.push_back(l.frame_count);
        result.frames += l.frame_count;
        EXPECT_EQ(l.start_sample, l.start_frame * result.period);
        EXPECT_EQ(l.sample_count, l.frame_count * result.period);
    }
    return result;
}

// The same with an instance lent by the voice.
spoken speak(voice& speaker, synthesis_input& labels, double native_rate_limit = 1.0) {
    voice::lent_instance lent = speaker.take_instance();
    return speak_with(*lent, labels, native_rate_limit);
}

TEST(SynthesisRoad, AnAnalysedUtteranceBecomesSamples) {
    road_fixture f;
    auto utt = analyse(f.lang, {"ab", "cab"});
    utt->set_voice(f.speaker);
    utt->set_type("question");
    synthesis_input labels = input_of(*utt);
    ASSERT_EQ(labels.size(), 5u);

    const spoken plain = speak(*f.speaker, labels);
    // Every label was made by the language's label builder, and the voice
    // lists the utterance's type, so the type stays.
    const language_label_builder* builder = f.lang->get_label_builder();
    ASSERT_NE(builder, nullptr);
    std::vector<std::string> texts;
    for (const synthesis_label& l : labels) {
        EXPECT_EQ(l.label, builder->make_segment_label(*l.item));
        texts.push_back(l.label);
    }
    EXPECT_EQ(texts[1], "a^b-c/A:1/T:question");
    EXPECT_EQ(texts[3], "c^a-b/A:1/T:question");
    // "a" takes 4 frames a state, "b" and "c" 2 + 3 + 2 (the very first label
    // but its last state one frame each).
    EXPECT_EQ(plain.frame_counts, (std::vector<std::uint32_t>{6, 7, 7, 12, 7}));
    EXPECT_EQ(plain.period, frame_period);
    EXPECT_EQ(plain.samples, plain.frames * frame_period);

    // A type the voice does not list falls back to "s".
    auto other = analyse(f.lang, {"ab"});
    other->set_voice(f.speaker);
    other->set_type("shout");
    synthesis_input other_labels = input_of(*other);
    speak(*f.speaker, other_labels);
    EXPECT_EQ(other_labels.front().label, "x^a-b/A:1/T:s");
}

TEST(SynthesisRoad, SpeakingRateAndDurationFactors) {
    road_fixture f;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct row {
        const char* name;
        double utterance_rate;
        double native_limit;
        std::size_t period;
    };
    const std::vector<row> rows = {
        {"no rate of its own", 0.0, 1.0, frame_period},
        {"a negative rate counts as none", -2.0, 1.0, frame_period},
        {"half the rate, twice the frame period", 0.5, 1.0, 2 * frame_period},
        {"held to the native limit", 1.5, 1.0, frame_period},
        {"the lower of the two", 1.5, 1.25, 88},
        {"the native limit alone", 0.0, 0.8, 138},  // 137.5 rounds away from zero
        // A limit that is no positive finite number counts as 1.0.
        {"a limit that is no number", 0.0, nan, frame_period},
        {"a limit that is no number, with a rate", 0.5, nan, 2 * frame_period},
        {"a limit that is no number holds a rate to 1.0", 1.5, nan, frame_period},
        {"a limit of 0, with a rate", 0.5, 0.0, 2 * frame_period},
        {"a limit of 0 holds a rate to 1.0", 1.5, 0.0, frame_period},
        {"a negative limit, with a rate", 0.5, -1.0, 2 * frame_period},
        {"an infinite limit", 0.0, infinity, frame_period},
        {"an infinite limit holds a rate to 1.0", 1.5, infinity, frame_period},
        {"a limit of minus infinity, with a rate", 0.5, -infinity, 2 * frame_period},
        // The slowest factor applied is 0.2, five times the frame period.
        {"a tiny rate", 1e-9, 1.0, 5 * frame_period},
        {"a tiny limit", 0.0, 1e-9, 5 * frame_period},
        {"a tiny limit and rate", 1e-9, 1e-9, 5 * frame_period},
        {"the slowest rate itself", 0.2, 1.0, 5 * frame_period},
        // A fast rate still gives one sample a frame.
        {"a huge rate and limit", 1000.0, 1000.0, 1},
    };
    std::size_t plain_samples = 0;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        auto utt = analyse(f.lang, {"ab", "cab"});
        utt->set_rate_factor(r.utterance_rate);
        synthesis_input labels = input_of(*utt);
        const spoken s = speak(*f.speaker, labels, r.native_limit);
        EXPECT_EQ(s.period, r.period);
        EXPECT_EQ(s.frame_counts, (std::vector<std::uint32_t>{6, 7, 7, 12, 7}));
        EXPECT_EQ(s.samples, s.frames * r.period);
        if (plain_samples == 0) plain_samples = s.samples;
        if (r.period == 2 * frame_period) {
            EXPECT_EQ(s.samples, 2 * plain_samples);
        }
    }

    // A factor of 2.0 on the second "b" doubles its states; the others keep theirs.
    auto utt = analyse(f.lang, {"ab", "cab"});
    item& second_b = *utt->get_relation("Segment").tail();
    second_b.set("dur_mod", 2.0);
    synthesis_input labels = input_of(*utt);
    EXPECT_EQ(speak(*f.speaker, labels).frame_counts, (std::vector<std::uint32_t>{6, 7, 7, 12, 14}));

    // A factor that is not a real number.
    second_b.set("dur_mod", "2.0");
    synthesis_input bad = input_of(*utt);
    EXPECT_EQ(test::error_of([&] { speak(*f.speaker, bad); }), "std::bad_cast");
}

TEST(SynthesisRoad, LabelsThatCannotBeMade) {
    road_fixture f;
    test::loaded_language bare(test::base_language_files());  // built without a label builder
    road_fixture unknown_feature("<labelling><format>/<p name=\"no_such_feature\"/></format></labelling>");
    road_fixture no_parts("<labelling><format/></labelling>");
    struct row {
        const char* name;
        std::shared_ptr<const feature_lookup> language;
        const char* error;
    };
    const std::vector<row> rows = {
        {"an utterance without a language", nullptr, "Segment's utterance has no language"},
        {"a language stand-in that is no language", std::make_shared<test::feature_table>(),
         "Segment's utterance has no language"},
        {"a language without a label builder", bare.lang, "Segment's language has no label builder"},
        {"a format naming an undefined feature", unknown_feature.lang,
         "This hts feature has not been defined: no_such_feature"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        utterance utt(r.language);
        utt.add_relation("Segment").append().set("name", "a");
        synthesis_input labels = input_of(utt);
        EXPECT_EQ(test::error_of([&] { labels.front().get_label(); }), r.error);
        EXPECT_TRUE(labels.front().label.empty());
        EXPECT_EQ(test::error_of([&] { speak(*f.speaker, labels); }), r.error);
    }
    synthesis_label nothing;
    EXPECT_EQ(test::error_of([&] { nothing.get_label(); }), "Synthesis label has no segment");

    // A format without parts makes empty labels, which cannot be synthesised.
    auto utt = analyse(no_parts.lang, {"ab"});
    synthesis_input empty = input_of(*utt);
    EXPECT_EQ(test::error_of([&] { speak(*no_parts.speaker, empty); }), "HTS synthesis error");
}

TEST(VoiceInstances, EachSpeakerHoldsItsOwnInstance) {
    road_fixture f;
    EXPECT_EQ(f.speaker->instance_count(), 1u);
    // Two threads speak at once: the second finds the first instance lent and
    // gets a new one, loaded before it is handed out.
    std::latch both_hold(2);
    std::vector<const hts_engine_impl*> held(2);
    std::vector<spoken> results(2);
    std::vector<std::string> errors(2);
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&, t] {
            bool arrived = false;  // a thread that fails before the latch still counts down once
            try {
                auto utt = analyse(f.lang, {"ab", "cab"});
                synthesis_input labels = input_of(*utt);
                counting_sink sink;
                synthesis_output out;
                out.first_processor = &sink;
                voice::lent_instance lent = f.speaker->take_instance();
                held[t] = lent.get();
                arrived = true;
                both_hold.arrive_and_wait();
                lent->labels = &labels;
                lent->output = &out;
                lent->clear_synthesis_state();
                lent->synthesize_utterance();
                results[t].samples = sink.count;
            } catch (const std::exception& e) {
                errors[t] = e.what();
                if (!arrived) both_hold.count_down();
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(errors, (std::vector<std::string>{"", ""}));
    EXPECT_NE(held[0], held[1]);
    EXPECT_EQ(results[0].samples, 39u * frame_period);
    EXPECT_EQ(results[1].samples, results[0].samples);
    EXPECT_EQ(f.speaker->instance_count(), 2u);
    EXPECT_EQ(f.speaker->free_instance_count(), 2u);

    // Given back, an instance is lent again, without what its last caller attached.
    synthesis_input labels;
    synthesis_output out;
    equaliser eq({}, 1.0);
    const hts_engine_impl* first = nullptr;
    {
        voice::lent_instance lent = f.speaker->take_instance();
        first = lent.get();
        lent->labels = &labels;
        lent->output = &out;
        lent->preferred_equaliser = &eq;
        lent->fallback_equaliser = &eq;
        lent->native_rate_limit = 0.5;
        lent->lf0_offset = 0.25;
        lent->quality_mode = 3;
        EXPECT_EQ(f.speaker->free_instance_count(), 1u);
        voice::lent_instance moved = std::move(lent);
        EXPECT_FALSE(lent);
        EXPECT_EQ(moved.get(), first);
    }
    EXPECT_EQ(f.speaker->free_instance_count(), 2u);
    voice::lent_instance again = f.speaker->take_instance();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->labels, nullptr);
    EXPECT_EQ(again->output, nullptr);
    EXPECT_EQ(again->preferred_equaliser, nullptr);
    EXPECT_EQ(again->fallback_equaliser, nullptr);
    EXPECT_EQ(again->native_rate_limit, 1.0);
    EXPECT_EQ(again->lf0_offset, 0.0);
    EXPECT_EQ(again->quality_mode, 0);
    again.release();
    EXPECT_FALSE(again);
    EXPECT_EQ(f.speaker->instance_count(), 2u);
}

TEST(VoiceInstances, AnInstanceWhoseLoadFailedIsLoadedAgain) {
    road_fixture f;
    const std::string model = f.voice_folder + "/voice.data";
    std::filesystem::remove(model);
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(test::error_of([&] { f.speaker->take_instance(); }), "HTS Engine initialization error");
        EXPECT_EQ(f.speaker->instance_count(), 1u);
        EXPECT_EQ(f.speaker->free_instance_count(), 1u);
    }
    // The files are there now: the same instance loads and speaks.
    write_file(model, demo_voice_data());
    auto utt = analyse(f.lang, {"ab"});
    synthesis_input labels = input_of(*utt);
    EXPECT_EQ(speak(*f.speaker, labels).frame_counts, (std::vector<std::uint32_t>{6, 7}));
    EXPECT_EQ(f.speaker->instance_count(), 1u);

    // A holder reloads its instance, and that load fails: given back, the
    // instance counts as unloaded, and the next taker loads it again.
    {
        voice::lent_instance lent = f.speaker->take_instance();
        EXPECT_TRUE(lent->voice_files_loaded());
        std::filesystem::remove(model);
        EXPECT_EQ(test::error_of([&] { lent->load_voice_files(); }), "HTS Engine initialization error");
        EXPECT_FALSE(lent->voice_files_loaded());
    }
    EXPECT_EQ(test::error_of([&] { f.speaker->take_instance(); }), "HTS Engine initialization error");
    write_file(model, demo_voice_data());
    EXPECT_EQ(speak(*f.speaker, labels).frame_counts, (std::vector<std::uint32_t>{6, 7}));
    EXPECT_EQ(f.speaker->instance_count(), 1u);

    // A voice whose description is gone lends nothing.
    auto orphan = std::make_shared<voice>(std::make_shared<voice_info>(3, f.voice_folder, f.built->get_language_list()),
                                          nullptr);
    EXPECT_EQ(test::error_of([&] { orphan->take_instance(); }), "Voice description is gone");
    EXPECT_FALSE(orphan->lists_utterance_type("question"));
}

TEST(SynthesisRoad, EveryLabelIsSpokenWhateverTheWindowSizes) {
    // The sizes come from config.json; a window commits "stream.fixed_size"
    // labels but never more than "stream.view_size".
    struct row {
        std::uint32_t fixed_size, view_size;
    };
    const std::vector<row> rows = {{1, 3}, {3, 3}, {4, 3}, {2, 1}, {10, 1}, {5, 4}, {10, 10}, {1, 1}};
    std::vector<double> first_samples;
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.fixed_size) + " of " + std::to_string(r.view_size));
        road_fixture f(label_format, "",
                       R"({"stream": {"fixed_size": )" + std::to_string(r.fixed_size) + R"(, "view_size": )" +
                           std::to_string(r.view_size) + "}}");
        ASSERT_EQ(f.built->get_stream_settings().fixed_size.get(), r.fixed_size);
        ASSERT_EQ(f.built->get_stream_settings().view_size.get(), r.view_size);
        auto utt = analyse(f.lang, {"ab", "cab", "bac"});
        synthesis_input labels = input_of(*utt);
        const spoken s = speak(*f.speaker, labels);
        EXPECT_EQ(s.frame_counts, (std::vector<std::uint32_t>{6, 7, 7, 12, 7, 7, 12, 7}));
        EXPECT_EQ(s.samples, s.frames * frame_period);
        std::uint32_t next = 0;
        for (const synthesis_label& l : labels) {
            EXPECT_EQ(l.start_frame, next);
            next += l.frame_count;
        }
    }
}

TEST(SynthesisRoad, LabelsTheModelCannotTakeAreRefused) {
    // The model's label list ends at a text that does not start with a
    // printable character: such a label, wherever it stands, fails the
    // utterance rather than leaving it and the labels after it unspoken.
    road_fixture f;
    struct row {
        const char* name;
        std::vector<std::string> texts;
    };
    const std::vector<row> rows = {
        {"first", {" x0", "x1", "x2", "x3"}},
        {"in the middle of the first window", {"x0", " x1", "x2", "x3"}},
        {"last of the first window", {"x0", "x1", "\tx2", "x3"}},
        {"last of the utterance", {"x0", "x1", "x2", " x3"}},
        {"in a later window", {"x0", "x1", "x2", "x3", "x4", "\xc3\xa9x5", "x6"}},
        {"alone", {" x0"}},
    };
    for (const auto& r : rows) {
        for (int quality : {0, 3}) {
            SCOPED_TRACE(std::string(r.name) + (quality == 3 ? ", in one window" : ""));
            synthesis_input labels;
            for (const std::string& text : r.texts) labels.push_back(synthesis_label{nullptr, text});
            voice::lent_instance lent = f.speaker->take_instance();
            lent->quality_mode = quality;
            EXPECT_EQ(test::error_of([&] { speak_with(*lent, labels); }), "HTS synthesis error");
        }
    }
    synthesis_input good;
    for (const char* text : {"x0", "x1", "x2", "x3"}) good.push_back(synthesis_label{nullptr, text});
    EXPECT_EQ(speak(*f.speaker, good).frame_counts, (std::vector<std::uint32_t>{4, 7, 7, 7}));
}

TEST(VoiceInstances, ALentInstanceOutlivesItsEngine) {
    road_fixture f;
    auto utt = analyse(f.lang, {"ab", "cab"});
    synthesis_input labels = input_of(*utt);
    voice::lent_instance lent = f.speaker->take_instance();
    // The engine goes, as when an installation replaces it; the description,
    // held by the loan, still reads its stream settings.
    f.built.reset();
    const spoken s = speak_with(*lent, labels);
    EXPECT_EQ(s.frame_counts, (std::vector<std::uint32_t>{6, 7, 7, 12, 7}));
    EXPECT_EQ(s.samples, 39u * frame_period);
}

// Asserts that a lent instance holds everything as a freshly loaded one does.
void expect_as_fresh(str_hts_engine_impl& lent, str_hts_engine_impl& fresh) {
    EXPECT_EQ(lent.labels, nullptr);
    EXPECT_EQ(lent.output, nullptr);
    EXPECT_EQ(lent.preferred_equaliser, nullptr);
    EXPECT_EQ(lent.fallback_equaliser, nullptr);
    EXPECT_EQ(lent.equaliser_option.id, "none");
    EXPECT_EQ(lent.equaliser_option.name, "");
    EXPECT_TRUE(lent.equaliser_option.filters.empty());
    EXPECT_EQ(lent.equaliser_option.gain, 1.0);
    EXPECT_TRUE(lent.equaliser_presets.options.empty());
    EXPECT_TRUE(lent.equaliser_presets.order.empty());
    EXPECT_FALSE(lent.has_equaliser_presets);
    EXPECT_EQ(lent.native_rate_limit, 1.0);
    EXPECT_EQ(lent.lf0_offset, 0.0);
    EXPECT_EQ(lent.quality_mode, 0);
    EXPECT_EQ(lent.model_path, fresh.model_path);
    EXPECT_EQ(lent.sample_rate.get(), fresh.sample_rate.get());
    const auto same_setting = [](const auto& a, const auto& b) {
        EXPECT_EQ(a.get(), b.get()) << a.get_name();
        EXPECT_EQ(a.is_set(false), b.is_set(false)) << a.get_name();
    };
    same_setting(lent.beta, fresh.beta);
    same_setting(lent.gain, fresh.gain);
    same_setting(lent.rate, fresh.rate);
    same_setting(lent.voicing, fresh.voicing);
    same_setting(lent.key, fresh.key);
    same_setting(lent.emph_shift, fresh.emph_shift);
    same_setting(lent.pitch_shift, fresh.pitch_shift);
    const key_levels& a = lent.get_key_levels();
    const key_levels& b = fresh.get_key_levels();
    EXPECT_EQ(std::vector<double>({a.key, a.low, a.high, a.top}), std::vector<double>({b.key, b.low, b.high, b.top}));
    EXPECT_EQ(lent.get_pitch_editor().enabled, fresh.get_pitch_editor().enabled);
    EXPECT_TRUE(lent.get_pitch_editor().pending_targets.empty());
    EXPECT_TRUE(lent.voice_files_loaded());
    EXPECT_FALSE(lent.in_unit_mode());
    ASSERT_NE(lent.get_model(), nullptr);
    ASSERT_NE(fresh.get_model(), nullptr);
    EXPECT_EQ(lent.get_model()->beta, fresh.get_model()->beta);
    EXPECT_EQ(lent.get_model()->msd_threshold, fresh.get_model()->msd_threshold);
    EXPECT_EQ(lent.get_model()->fperiod, fresh.get_model()->fperiod);
    EXPECT_EQ(lent.get_model()->committed_before, 0u);
    EXPECT_EQ(lent.get_model()->additional_half_tone, 0);
    EXPECT_FALSE(lent.get_model()->stop);
}

TEST(VoiceInstances, AGivenBackInstanceIsLentAsFreshlyLoaded) {
    road_fixture f(label_format, "beta=0.3\nvoicing=0.6\nkey=220\n");
    auto utt = analyse(f.lang, {"ab", "cab"});
    synthesis_input labels = input_of(*utt);
    // Another voice folder, whose model the caller loads for a while.
    test::temp_folder elsewhere;
    elsewhere.write("voice.data", test::three_stream_voice());
    elsewhere.write("bpf.txt", "2 3 0.25 0.5 0.25 -0.25 0.5 -0.25");

    const hts_engine_impl* first = nullptr;
    {
        voice::lent_instance lent = f.speaker->take_instance();
        first = lent.get();
        lent->model_path = elsewhere.path();
        lent->load_voice_files();
    }
    synthesis_output out;
    equaliser eq({}, 1.0);
    {
        // Lent again, the instance has its own model back.
        voice::lent_instance lent = f.speaker->take_instance();
        ASSERT_EQ(lent.get(), first);
        auto& instance = dynamic_cast<str_hts_engine_impl&>(*lent);
        EXPECT_EQ(instance.model_path, f.voice_folder);
        EXPECT_TRUE(instance.voice_files_loaded());
        EXPECT_EQ(speak_with(instance, labels).frame_counts, (std::vector<std::uint32_t>{6, 7, 7, 12, 7}));
        // Settings that loading hands to the model.
        instance.beta.set_value(-0.7);
        instance.voicing.set_value(0.1);
        instance.load_voice_files();
        instance.gain.set_value(2.0);
        instance.rate.set_value(0.5);
        instance.key.set_value(400);
        instance.emph_shift.set_value(3);
        instance.pitch_shift.set_value(-3);
        instance.sample_rate.set_value(48000);
        instance.equaliser_option = eq_option_t{"warm", "Warm", {1, 0, 0, 1, 0, 0}, 0.5};
        instance.equaliser_presets.options["warm"] = instance.equaliser_option;
        instance.equaliser_presets.order = {"warm"};
        instance.has_equaliser_presets = true;
        instance.get_pitch_editor().enabled = true;
        instance.get_pitch_editor().levels = key_levels{1, 2, 3, 4};
        instance.get_pitch_editor().add_target(pitch_target{});
        speak_with(instance, labels, 0.5);  // leaves its window state behind
        instance.labels = &labels;
        instance.output = &out;
        instance.preferred_equaliser = &eq;
        instance.fallback_equaliser = &eq;
        instance.native_rate_limit = 0.5;
        instance.lf0_offset = 0.25;
        instance.quality_mode = 3;
    }
    voice::lent_instance again = f.speaker->take_instance();
    ASSERT_EQ(again.get(), first);
    std::shared_ptr<hts_engine_impl> fresh = again->create();
    fresh->load_voice_files();
    auto& reused = dynamic_cast<str_hts_engine_impl&>(*again);
    auto& model = dynamic_cast<str_hts_engine_impl&>(*fresh);
    EXPECT_EQ(model.get_key_levels().key, std::log(220.0));
    EXPECT_EQ(model.beta.get(), 0.3);
    expect_as_fresh(reused, model);
    // And it speaks as the fresh one does, sample for sample.
    const spoken by_reused = speak_with(reused, labels);
    const spoken by_fresh = speak_with(model, labels);
    EXPECT_EQ(by_reused.frame_counts, (std::vector<std::uint32_t>{6, 7, 7, 12, 7}));
    EXPECT_EQ(by_reused.frame_counts, by_fresh.frame_counts);
    EXPECT_EQ(by_reused.kept, by_fresh.kept);
}

TEST(VoiceInstances, AFailingAllocationLosesNoInstance) {
    road_fixture f;
    f.speaker->take_instance();  // loads the first instance
    // Takes an instance (and gives it back) while the allocation after n others
    // fails; whether one was lent, and whether the failure was reached.
    struct attempt {
        bool taken = false;
        bool failed = false;
    };
    const auto take_failing = [&](std::size_t n) {
        attempt a;
        test::fail_allocation_after(n);
        try {
            voice::lent_instance lent = f.speaker->take_instance();
            a.taken = lent.get() != nullptr;
        } catch (const std::exception&) {
        }
        a.failed = test::stop_failing_allocations();
        return a;
    };
    // Taking the free instance, whichever allocation fails.
    for (std::size_t n = 0;; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        const attempt a = take_failing(n);
        EXPECT_EQ(f.speaker->instance_count(), 1u);
        EXPECT_EQ(f.speaker->free_instance_count(), 1u);
        if (!a.failed) {
            EXPECT_TRUE(a.taken);
            break;
        }
    }
    // Giving back two instances while allocations fail: neither throws nor is lost.
    voice::lent_instance a = f.speaker->take_instance();
    voice::lent_instance b = f.speaker->take_instance();
    ASSERT_EQ(f.speaker->instance_count(), 2u);
    test::fail_allocation_after(0);
    a.release();
    b.release();
    test::stop_failing_allocations();
    EXPECT_EQ(f.speaker->instance_count(), 2u);
    EXPECT_EQ(f.speaker->free_instance_count(), 2u);
    // Making and loading a new instance while two are lent: a failure leaves
    // the pool as it was, or with the new instance free.
    voice::lent_instance held = f.speaker->take_instance();
    voice::lent_instance other = f.speaker->take_instance();
    bool lent = false;
    for (std::size_t n = 0; n < 100000 && !lent; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n));
        const std::size_t before = f.speaker->instance_count();
        const attempt a = take_failing(n);
        EXPECT_GE(f.speaker->instance_count(), before);
        EXPECT_EQ(f.speaker->free_instance_count(), f.speaker->instance_count() - 2);
        lent = !a.failed;
        if (lent) EXPECT_TRUE(a.taken);
    }
    EXPECT_TRUE(lent);
}

}  // namespace
}  // namespace Orvanel
