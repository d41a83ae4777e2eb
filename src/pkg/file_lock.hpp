// A lock on a file shared between processes: flock(2) on a descriptor of our
// own, shared or exclusive, always waiting without a time limit. flock locks
// belong to the open file, so two locks on one file conflict even inside one
// process and closing another descriptor of the file releases nothing. The
// threads of one process that share one file_lock are kept apart by its own
// reader-writer mutex, taken before the file lock: shared holders of one
// process hold one shared file lock between them.
//
// Threads: any thread; lock and unlock of one hold on the same thread.
#pragma once

#include <cstddef>
#include <mutex>
#include <shared_mutex>
#include <stdexcept>
#include <string>

namespace Orvanel::pkg {

// A lock file that cannot be opened, or a lock that cannot be taken.
class file_lock_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class file_lock {
public:
    // Opens the lock file for writing, created (mode 0644) or truncated to zero
    // length, or read-only and unchanged when it is another user's; a symbolic
    // link is refused.
    // file_lock_error "Cannot open the lock file " + path when it cannot be opened.
    explicit file_lock(const std::string& path);
    ~file_lock();
    file_lock(const file_lock&) = delete;
    file_lock& operator=(const file_lock&) = delete;

    // file_lock_error "Cannot take the lock " + path when the system refuses.
    void lock();
    void unlock();
    void lock_shared();
    void unlock_shared();
    // The same without waiting: false when another holder has the file.
    bool try_lock();
    bool try_lock_shared();

    const std::string& path() const noexcept { return path_; }

private:
    // False only for LOCK_NB when another holder has the file.
    bool take(int operation);
    void release() noexcept;

    std::string path_;
    int fd_ = -1;
    std::shared_mutex threads_;
    std::mutex shared_count_mutex_;
    std::size_t shared_count_ = 0;
};

}  // namespace Orvanel::pkg
