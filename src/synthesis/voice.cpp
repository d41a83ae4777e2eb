#include "synthesis/voice.hpp"

#include "synthesis/voice_info.hpp"

namespace Orvanel {

voice::voice(const std::shared_ptr<voice_info>& info, std::shared_ptr<hts_engine_impl> first_instance) : info_(info) {
    if (first_instance) instances_.push_back(std::move(first_instance));
}

std::size_t voice::instance_count() {
    std::lock_guard guard(lock_);
    return instances_.size() + other_instances_.size();
}

voice::~voice() {
    std::lock_guard guard(lock_);
    other_instances_.clear();
    instances_.clear();
}

}  // namespace Orvanel
