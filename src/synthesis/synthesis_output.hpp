// Where a synthesis instance's samples go: the caller's output object with its
// chain of block-based processors. Each processor collects input samples into
// blocks, processes a block and passes its outputs on to the processors
// behind it, depth first.
//
// Thread safety: everything runs on the synthesising thread, inside the
// vocoder's per-sample loop; the stop flags are plain bools.
#pragma once

#include "core/equaliser.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Orvanel {

class output_processor {
public:
    virtual ~output_processor() = default;

    // Called by the caller when a new stream of samples begins; the chain
    // itself never calls it.
    virtual void reset() {}
    // Works on input_buffer; may append to direct_output and forwarded_output.
    virtual void process() = 0;
    // A second step after process, before the outputs are passed on.
    virtual void post_process() {}
    // Called by the caller when its stream ends and when it is abandoned; the
    // chain never calls them.
    virtual void flush() {}
    virtual void finish() {}
    // Samples per block.
    virtual std::uint64_t block_size() const = 0;
    // True: every block holds exactly block_size samples. False: a block
    // holds all samples collected once at least block_size are there.
    virtual bool fixed_block_size() const { return true; }
    // Whether the processor takes part in the chain (for forwarded output).
    virtual bool is_enabled() const { return true; }

    bool stopped() const { return stop_flag != nullptr && *stop_flag; }

    output_processor* next = nullptr;
    const bool* stop_flag = nullptr;
    std::vector<double> input_buffer;
    // Passed to the immediate next processor, enabled or not.
    std::vector<double> direct_output;
    // Passed to the first processor from next on that is enabled.
    std::vector<double> forwarded_output;
};

struct synthesis_output {
    output_processor* first_processor = nullptr;
    // Set by the caller to end synthesis; set by the instance when a
    // processor fails.
    bool stop_requested = false;
};

// Inserts count samples into p and runs the chain behind it as far as the
// samples allow. Exceptions of processors pass through.
void push_to_processor_chain(output_processor* p, const double* samples, std::size_t count);

// Hands the samples to the first enabled processor from p on; drops them when
// there is none.
void forward_to_enabled(output_processor* p, const double* samples, std::size_t count);

// The per-sample step of a synthesis instance: scales the 16-bit sample to
// [-1, 1), runs it through the preferred equaliser (else the fallback one)
// and into the output's chain. An exception of the chain sets the output's
// stop flag and goes no further. Returns true when the instance must stop
// (the stop flag is set, before or after this sample); with the flag set
// before, the sample is dropped untouched. Allocates nothing.
bool route_output_sample(synthesis_output* output, equaliser* preferred, equaliser* fallback, std::int16_t sample);

}  // namespace Orvanel
