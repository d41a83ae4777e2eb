// A loaded voice: the pool of synthesis instances of one voice description,
// with the lock that guards it. The voice refers to its description without
// owning it, and the description caches the voice, so neither keeps the other
// alive; a voice whose description is gone answers an empty get_info().
//
// Threads: the instance lists are used only under the voice's lock; the voice
// may be shared between threads.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

namespace Orvanel {

class hts_engine_impl;
class voice_info;

class voice {
public:
    // The voice of a description owned by a shared pointer, with its first
    // synthesis instance.
    voice(const std::shared_ptr<voice_info>& info, std::shared_ptr<hts_engine_impl> first_instance);
    // Releases the synthesis instances under the lock, before the lock goes.
    ~voice();
    voice(const voice&) = delete;
    voice& operator=(const voice&) = delete;

    std::shared_ptr<voice_info> get_info() const { return info_.lock(); }
    // The instances the voice holds, under its lock.
    std::size_t instance_count();

private:
    std::weak_ptr<voice_info> info_;
    std::recursive_mutex lock_;
    std::vector<std::shared_ptr<hts_engine_impl>> instances_;
    std::vector<std::shared_ptr<hts_engine_impl>> other_instances_;
};

}  // namespace Orvanel
