// A loaded voice: the pool of synthesis instances of one voice description,
// with the lock that guards it. The voice refers to its description without
// owning it, and the description caches the voice, so neither keeps the other
// alive; a voice whose description is gone answers an empty get_info().
//
// Lending instances. A caller that wants to synthesise takes an instance with
// take_instance() and holds it through the returned lent_instance; when that
// handle ends (or is released) the instance goes back to the voice. The pool:
// - `instances` holds the instances free to lend, `other_instances` those
//   lent out; the voice is made with one free, unloaded instance. Both lists
//   change only under the voice's lock.
// - take_instance() hands out a free instance, preferring one whose voice files
//   are loaded; with none free it makes a new one from an instance of the pool
//   (hts_engine_impl::create), so every caller has an instance of its own and
//   two threads never share one.
// - An instance whose voice files are not loaded (hts_engine_impl::
//   voice_files_loaded: never loaded, or its last load failed, whoever ran it)
//   is loaded before it is handed out. A load that fails puts the instance
//   back and the failure passes to the caller; the next taker loads it again,
//   so an instance is never lent as loaded when it is not.
// - Making and loading run outside the lock (the instance then belongs to the
//   taker alone), so a slow load never holds up other callers.
// - Given back, an instance is put back as it was when loaded
//   (hts_engine_impl::reset_caller_state: what the caller attached or changed,
//   and its synthesis state) and is free again; one that cannot be reset is
//   dropped.
// - Each list has room for every instance of the voice, so taking and giving
//   back never allocate: neither can fail half-way and lose an instance.
// A caller attaches its input list and output to the lent instance, runs
// clear_synthesis_state() and then synthesize_utterance(), as often as it likes
// while it holds the instance.
// The handle keeps the voice and its description alive, and the description
// keeps the stream settings it shares with its engine, so a lent instance
// still speaks when the engine that listed the voice is gone.
//
// Threads: any thread may take and give back instances; a lent instance is
// used by its taker's thread alone.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/utterance.hpp"

namespace Orvanel {

class hts_engine_impl;
class voice_info;

class voice : public utterance_voice, public std::enable_shared_from_this<voice> {
public:
    // An instance on loan from its voice; given back when the handle ends.
    class lent_instance {
    public:
        lent_instance() = default;
        lent_instance(lent_instance&& other) noexcept = default;
        lent_instance& operator=(lent_instance&& other) noexcept;
        ~lent_instance() { release(); }

        hts_engine_impl* get() const noexcept { return instance_.get(); }
        hts_engine_impl* operator->() const noexcept { return instance_.get(); }
        hts_engine_impl& operator*() const noexcept { return *instance_; }
        explicit operator bool() const noexcept { return instance_ != nullptr; }
        // Gives the instance back now; the handle is then empty.
        void release() noexcept;

    private:
        friend class voice;
        lent_instance(std::shared_ptr<voice> owner, std::shared_ptr<voice_info> info,
                      std::shared_ptr<hts_engine_impl> instance)
            : voice_(std::move(owner)), info_(std::move(info)), instance_(std::move(instance)) {}

        std::shared_ptr<voice> voice_;
        std::shared_ptr<voice_info> info_;
        std::shared_ptr<hts_engine_impl> instance_;
    };

    // The voice of a description owned by a shared pointer, with its first
    // synthesis instance.
    voice(const std::shared_ptr<voice_info>& info, std::shared_ptr<hts_engine_impl> first_instance);
    // Releases the synthesis instances under the lock, before the lock goes.
    ~voice() override;
    voice(const voice&) = delete;
    voice& operator=(const voice&) = delete;

    std::shared_ptr<voice_info> get_info() const { return info_.lock(); }

    // A loaded instance for the caller alone (see above). The voice must be
    // owned by a shared pointer. Raises what making or loading the instance
    // raises (hts_engine_impl::initialization_error, the filter-bank reader's
    // errors, io::open_error); std::logic_error "Voice description is gone"
    // when the description no longer exists, "Voice has no synthesis instance"
    // when the pool is empty.
    lent_instance take_instance();

    // Whether the voice's "extra_utt_types" lists the type; false when the
    // description is gone.
    bool lists_utterance_type(const std::string& type) const override;

    // The instances the voice holds, lent or not, and those free to lend;
    // under the lock.
    std::size_t instance_count();
    std::size_t free_instance_count();

private:
    // Adds an instance to the pool, free or lent; under the lock.
    void adopt(std::shared_ptr<hts_engine_impl> instance, bool lent = false);
    void give_back(const std::shared_ptr<hts_engine_impl>& instance) noexcept;

    std::weak_ptr<voice_info> info_;
    std::recursive_mutex lock_;
    std::vector<std::shared_ptr<hts_engine_impl>> instances_;        // free to lend
    std::vector<std::shared_ptr<hts_engine_impl>> other_instances_;  // lent out
};

}  // namespace Orvanel
