#include "synthesis/voice.hpp"

#include <algorithm>
#include <stdexcept>

#include "synthesis/hts_engine_impl.hpp"
#include "synthesis/voice_info.hpp"

namespace Orvanel {

voice::voice(const std::shared_ptr<voice_info>& info, std::shared_ptr<hts_engine_impl> first_instance) : info_(info) {
    if (first_instance) instances_.push_back(std::move(first_instance));
}

voice::~voice() {
    std::lock_guard guard(lock_);
    other_instances_.clear();
    instances_.clear();
    loaded_.clear();
}

std::size_t voice::instance_count() {
    std::lock_guard guard(lock_);
    return instances_.size() + other_instances_.size();
}

std::size_t voice::free_instance_count() {
    std::lock_guard guard(lock_);
    return instances_.size();
}

bool voice::lists_utterance_type(const std::string& type) const {
    const std::shared_ptr<voice_info> info = info_.lock();
    return info && info->extra_utt_types.includes(type);
}

voice::lent_instance voice::take_instance() {
    std::shared_ptr<voice> self = shared_from_this();
    std::shared_ptr<voice_info> info = info_.lock();
    if (!info) throw std::logic_error("Voice description is gone");

    std::shared_ptr<hts_engine_impl> taken;
    std::shared_ptr<hts_engine_impl> model;  // the instance a new one is made from
    bool loaded = false;
    {
        std::lock_guard guard(lock_);
        if (!instances_.empty()) {
            auto it = std::find_if(instances_.begin(), instances_.end(),
                                   [&](const auto& i) { return loaded_.contains(i.get()); });
            if (it == instances_.end()) it = instances_.begin();
            taken = *it;
            instances_.erase(it);
            other_instances_.push_back(taken);
            loaded = loaded_.contains(taken.get());
        } else if (!other_instances_.empty()) {
            model = other_instances_.front();
        } else {
            throw std::logic_error("Voice has no synthesis instance");
        }
    }
    if (!taken) {
        // create() only reads what the instance was built from, so it is safe
        // while another thread synthesises with the model instance.
        taken = model->create();
        std::lock_guard guard(lock_);
        other_instances_.push_back(taken);
    }
    lent_instance lent(std::move(self), std::move(info), taken);
    if (!loaded) {
        // A failure gives the instance back unloaded through the handle.
        taken->load_voice_files();
        std::lock_guard guard(lock_);
        loaded_.insert(taken.get());
    }
    return lent;
}

void voice::give_back(const std::shared_ptr<hts_engine_impl>& instance) noexcept {
    bool reusable = true;
    instance->labels = nullptr;
    instance->output = nullptr;
    instance->preferred_equaliser = nullptr;
    instance->fallback_equaliser = nullptr;
    instance->native_rate_limit = 1.0;
    instance->lf0_offset = 0.0;
    instance->quality_mode = 0;
    try {
        instance->clear_synthesis_state();
    } catch (...) {
        reusable = false;  // an instance that cannot be reset is dropped
    }
    std::lock_guard guard(lock_);
    const auto it = std::find(other_instances_.begin(), other_instances_.end(), instance);
    if (it != other_instances_.end()) other_instances_.erase(it);
    if (reusable) {
        instances_.push_back(instance);
    } else {
        loaded_.erase(instance.get());
    }
}

voice::lent_instance& voice::lent_instance::operator=(lent_instance&& other) noexcept {
    if (this != &other) {
        release();
        voice_ = std::move(other.voice_);
        info_ = std::move(other.info_);
        instance_ = std::move(other.instance_);
    }
    return *this;
}

void voice::lent_instance::release() noexcept {
    if (instance_ && voice_) voice_->give_back(instance_);
    instance_.reset();
    info_.reset();
    voice_.reset();
}

}  // namespace Orvanel
