// The sample output of a synthesis instance and the caller's processor chain.
#include "synthesis/synthesis_output.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace Orvanel {
namespace {

// Records every block it processes as "name:v,v,..."; can pass x * 2 on as
// direct output and x + 100 as forwarded output, raise its stop flag after a
// number of blocks, or throw.
class recording_processor : public output_processor {
public:
    recording_processor(std::string name, std::vector<std::string>* log, std::uint64_t block = 1, bool fixed = true)
        : name_(std::move(name)), log_(log), block_(block), fixed_(fixed) {
        stop_flag = &stop_;
    }

    void process() override {
        std::string entry = name_ + ":";
        for (std::size_t i = 0; i < input_buffer.size(); ++i)
            entry += (i ? "," : "") + std::to_string(static_cast<int>(input_buffer[i]));
        log_->push_back(entry);
        if (throws) throw std::runtime_error("processor failed");
        for (double x : input_buffer) {
            if (direct) direct_output.push_back(x * 2);
            if (forward) forwarded_output.push_back(x + 100);
        }
        if (++blocks_ == stop_after) *raise = true;
    }
    std::uint64_t block_size() const override { return block_; }
    bool fixed_block_size() const override { return fixed_; }
    bool is_enabled() const override { return enabled; }

    bool enabled = true, direct = false, forward = false, throws = false;
    int stop_after = -1;
    bool* raise = &stop_;  // the flag set after stop_after blocks

private:
    std::string name_;
    std::vector<std::string>* log_;
    std::uint64_t block_;
    bool fixed_;
    int blocks_ = 0;
    bool stop_ = false;
};

using log_t = std::vector<std::string>;

TEST(ProcessorChain, FixedBlocksProcessEachFullBlockOthersOncePerCall) {
    const double s[] = {1, 2, 3, 4, 5};
    log_t log;
    recording_processor fixed("f", &log, 2);
    push_to_processor_chain(&fixed, s, 5);
    EXPECT_EQ(log, (log_t{"f:1,2", "f:3,4"}));
    EXPECT_EQ(fixed.input_buffer, (std::vector<double>{5}));
    push_to_processor_chain(&fixed, s, 1);
    EXPECT_EQ(log.back(), "f:5,1");

    log.clear();
    recording_processor loose("l", &log, 2, false);
    push_to_processor_chain(&loose, s, 1);
    EXPECT_TRUE(log.empty());
    push_to_processor_chain(&loose, s + 1, 4);
    EXPECT_EQ(log, (log_t{"l:1,2,3,4,5"}));

    // A fixed block of size 0 takes one sample a block instead of never
    // taking any.
    log.clear();
    recording_processor zero("z", &log, 0);
    push_to_processor_chain(&zero, s, 2);
    EXPECT_EQ(log, (log_t{"z:1", "z:2"}));
}

TEST(ProcessorChain, ForwardedOutputSkipsDisabledDirectOutputDoesNot) {
    const double s[] = {1, 2};
    log_t log;
    recording_processor a("a", &log), b("b", &log), c("c", &log);
    a.next = &b;
    b.next = &c;
    a.direct = a.forward = true;
    b.enabled = false;
    push_to_processor_chain(&a, s, 2);
    // Depth first: each block of a travels to the end before the next one;
    // the forwarded output goes before the direct output.
    EXPECT_EQ(log, (log_t{"a:1", "c:101", "b:2", "a:2", "c:102", "b:4"}));
    EXPECT_TRUE(a.direct_output.empty());
    EXPECT_TRUE(a.forwarded_output.empty());

    // With no enabled processor behind, forwarded samples are dropped.
    log.clear();
    c.enabled = false;
    push_to_processor_chain(&a, s, 1);
    EXPECT_EQ(log, (log_t{"a:1", "b:2"}));
}

TEST(ProcessorChain, AStoppedProcessorPassesNothingOn) {
    const double s[] = {1, 2, 3};
    log_t log;
    recording_processor a("a", &log), b("b", &log);
    a.next = &b;
    a.direct = a.forward = true;
    a.stop_after = 1;
    push_to_processor_chain(&a, s, 3);
    EXPECT_EQ(log, (log_t{"a:1"}));
    EXPECT_EQ(a.direct_output.size(), 1u);
    EXPECT_TRUE(a.stopped());

    // Stopped by the processor behind it while forwarding: the direct output
    // is dropped.
    log.clear();
    recording_processor p("p", &log), q("q", &log);
    p.next = &q;
    p.direct = p.forward = true;
    bool shared = false;
    p.stop_flag = q.stop_flag = q.raise = &shared;
    q.stop_after = 1;
    push_to_processor_chain(&p, s, 3);
    EXPECT_EQ(log, (log_t{"p:1", "q:101"}));
    EXPECT_TRUE(p.direct_output.empty());
}

TEST(SampleOutput, ScalesEqualisesAndStopsOnFailure) {
    log_t log;
    recording_processor sink("s", &log);
    synthesis_output out;
    // Without processors the samples are dropped and synthesis goes on.
    EXPECT_FALSE(route_output_sample(&out, nullptr, nullptr, 123));

    out.first_processor = &sink;
    std::vector<double> got;
    struct capture : output_processor {
        std::vector<double>* got;
        void process() override { got->insert(got->end(), input_buffer.begin(), input_buffer.end()); }
        std::uint64_t block_size() const override { return 1; }
    } cap;
    cap.got = &got;
    out.first_processor = &cap;
    equaliser preferred({}, 3.0), fallback({}, 2.0);
    EXPECT_FALSE(route_output_sample(&out, nullptr, nullptr, -32768));
    EXPECT_FALSE(route_output_sample(&out, nullptr, &fallback, 16384));
    EXPECT_FALSE(route_output_sample(&out, &preferred, &fallback, 1));
    EXPECT_EQ(got, (std::vector<double>{-1.0, 1.0, 3.0 / 32768}));

    // A set stop flag drops the sample before the equaliser and asks for a
    // stop every time.
    out.stop_requested = true;
    EXPECT_TRUE(route_output_sample(&out, &preferred, nullptr, 5));
    EXPECT_TRUE(route_output_sample(&out, &preferred, nullptr, 5));
    EXPECT_EQ(got.size(), 3u);

    // A processor that throws sets the flag; the exception goes no further.
    out.stop_requested = false;
    sink.throws = true;
    out.first_processor = &sink;
    EXPECT_TRUE(route_output_sample(&out, nullptr, nullptr, 7));
    EXPECT_TRUE(out.stop_requested);
    EXPECT_EQ(log, (log_t{"s:0"}));
}

}  // namespace
}  // namespace Orvanel
