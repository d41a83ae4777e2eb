/*
 * Moves samples from a synthesis instance into the caller's chain of block processors.
 * route_output_sample scales and equalises each sample and hands it to push_to_processor_chain.
 * That function fills a processor's input buffer up to a block, runs process and post_process,
 * then recurses into the next processor with the outputs. forward_to_enabled finds the first
 * enabled processor for forwarded output. The stop flag is checked after each step, so a stop ends
 * the pass at once.
 */
#include "synthesis/synthesis_output.hpp"

#include <algorithm>

namespace Orvanel {

void push_to_processor_chain(output_processor* p, const double* samples, std::size_t count) {
    std::size_t used = 0;
    while (used < count) {
        // A fixed block of no samples would never take one: it is read as one.
        const bool fixed = p->fixed_block_size();
        const std::size_t b = fixed ? std::max<std::uint64_t>(p->block_size(), 1) : p->block_size();
        std::vector<double>& in = p->input_buffer;
        std::size_t take = count - used;
        // Example: fixed block of 4, 1 sample already buffered, 5 arriving. 3 are taken to fill
        // the block, it is processed and cleared, and the next round buffers the last 2 and
        // returns.
        if (fixed) take = in.size() < b ? std::min(take, b - in.size()) : 0;
        in.insert(in.end(), samples + used, samples + used + take);
        used += take;
        if (in.size() < b) return;
        p->process();
        in.clear();
        if (p->stopped()) return;
        p->post_process();
        if (p->stopped()) return;
        if (p->next == nullptr) continue;
        // Forwarded output is passed on before direct output; a stop raised while it runs discards
        // the pending direct output as well.
        if (!p->forwarded_output.empty()) {
            if (p->next->is_enabled())
                push_to_processor_chain(p->next, p->forwarded_output.data(), p->forwarded_output.size());
            else
                forward_to_enabled(p->next->next, p->forwarded_output.data(), p->forwarded_output.size());
            p->forwarded_output.clear();
            if (p->stopped()) {
                p->direct_output.clear();
                return;
            }
        }
        if (!p->direct_output.empty()) {
            push_to_processor_chain(p->next, p->direct_output.data(), p->direct_output.size());
            p->direct_output.clear();
            if (p->stopped()) return;
        }
    }
}

void forward_to_enabled(output_processor* p, const double* samples, std::size_t count) {
    for (; p != nullptr; p = p->next)
        if (p->is_enabled()) {
            push_to_processor_chain(p, samples, count);
            return;
        }
}

bool route_output_sample(synthesis_output* output, equaliser* preferred, equaliser* fallback, std::int16_t sample) {
    if (output == nullptr) return false;
    if (output->stop_requested) return true;
    double x = sample / 32768.0;
    if (preferred != nullptr)
        x = preferred->process(x);
    else if (fallback != nullptr)
        x = fallback->process(x);
    if (!output->stop_requested && output->first_processor != nullptr) {
        try {
            push_to_processor_chain(output->first_processor, &x, 1);
        } catch (...) {
            output->stop_requested = true;
        }
    }
    return output->stop_requested;
}

}  // namespace Orvanel
