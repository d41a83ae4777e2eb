#include "synthesis/voice.hpp"

#include <algorithm>
#include <stdexcept>

#include "synthesis/hts_engine_impl.hpp"
#include "synthesis/voice_info.hpp"

namespace Orvanel {

voice::voice(const std::shared_ptr<voice_info>& info, std::shared_ptr<hts_engine_impl> first_instance) : info_(info) {
    if (first_instance) adopt(std::move(first_instance));
}

voice::~voice() {
    std::lock_guard guard(lock_);
    other_instances_.clear();
    instances_.clear();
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

void voice::adopt(std::shared_ptr<hts_engine_impl> instance, bool lent) {
    // Either list must hold every instance without growing, so that taking and
    // giving back never allocate; room is made before the instance joins.
    const std::size_t count = instances_.size() + other_instances_.size() + 1;
    instances_.reserve(count);
    other_instances_.reserve(count);
    (lent ? other_instances_ : instances_).push_back(std::move(instance));
}

voice::lent_instance voice::take_instance() {
    std::shared_ptr<voice> self = shared_from_this();
    std::shared_ptr<voice_info> info = info_.lock();
    if (!info) throw std::logic_error("Voice description is gone");

    std::shared_ptr<hts_engine_impl> taken;
    std::shared_ptr<hts_engine_impl> model;  // the instance a new one is made from
    {
        std::lock_guard guard(lock_);
        if (!instances_.empty()) {
            auto it = std::find_if(instances_.begin(), instances_.end(),
                                   [](const auto& i) { return i->voice_files_loaded(); });
            if (it == instances_.end()) it = instances_.begin();
            taken = *it;
            other_instances_.push_back(taken);  // within its reserved room
            instances_.erase(it);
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
        adopt(taken, true);
    }
    lent_instance lent(std::move(self), std::move(info), taken);
    // A failure gives the instance back through the handle, unloaded, and the
    // next taker loads it again.
    if (!taken->voice_files_loaded()) taken->load_voice_files();
    return lent;
}

void voice::give_back(const std::shared_ptr<hts_engine_impl>& instance) noexcept {
    bool reusable = true;
    try {
        instance->reset_caller_state();
    } catch (...) {
        reusable = false;  // an instance that cannot be reset is dropped
    }
    std::lock_guard guard(lock_);
    const auto it = std::find(other_instances_.begin(), other_instances_.end(), instance);
    if (it == other_instances_.end()) return;
    other_instances_.erase(it);
    if (reusable) instances_.push_back(instance);  // within its reserved room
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
