// Loads a voice model file from the input and, when it loads, runs one window
// of labels through the state sequence and the parameter generation.
#include "synthesis/hts/hts_engine.hpp"
#include "synthesis/hts/hts_error.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Orvanel;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    HTS_Engine engine;
    HTS_Engine_initialize(&engine);
    if (!HTS_Engine_load_from_data(&engine, bytes)) return 0;
    try {
        HTS_Label_load_from_fp(&engine.label, engine.sampling_frequency, engine.fperiod,
                               std::vector<std::string>{"x^a-b+c/A:1", "a^b-c+d/A:2"});
        // Keep the window small enough for the fuzzer's memory limit.
        if (engine.ms.num_states <= 16 && HTS_Engine_generate_state_sequence(&engine) &&
            engine.sss.total_frame <= 20000)
            HTS_PstreamSet_create(&engine.pss, engine.sss, engine.msd_threshold, engine.gv_weight);
    } catch (const hts_synthesis_error&) {
    }
    HTS_Engine_clear(&engine);
    return 0;
}
