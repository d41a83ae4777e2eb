/*
 * Locks a file for both processes and threads. flock runs on one private descriptor, paired with a
 * shared_mutex for this process's threads. An exclusive holder takes the mutex exclusively and
 * then LOCK_EX. Shared holders take the mutex shared, and only the first of them takes LOCK_SH.
 * They are counted under shared_count_mutex_, and the last one's unlock_shared drops the file
 * lock.
 */
#include "pkg/file_lock.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace Orvanel::pkg {

file_lock::file_lock(const std::string& path) : path_(path) {
    // A lock file holds nothing: whatever an earlier program left in it goes.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    // Another user's lock file can still be locked through a read-only descriptor
    // (and is left as it is).
    if (fd_ < 0 && errno == EACCES) fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd_ < 0) throw file_lock_error("Cannot open the lock file " + path);
}

file_lock::~file_lock() {
    ::close(fd_);
}

// Retries after EINTR. With LOCK_NB, EWOULDBLOCK means another holder has the file and gives
// false; any other error throws.
bool file_lock::take(int operation) {
    while (::flock(fd_, operation) != 0) {
        if ((operation & LOCK_NB) && errno == EWOULDBLOCK) return false;
        if (errno != EINTR) throw file_lock_error("Cannot take the lock " + path_);
    }
    return true;
}

void file_lock::release() noexcept {
    while (::flock(fd_, LOCK_UN) != 0 && errno == EINTR) {
    }
}

void file_lock::lock() {
    std::unique_lock threads(threads_);
    take(LOCK_EX);
    // The mutex stays held after return because the guard gives it up here; unlock releases it.
    threads.release();
}

void file_lock::unlock() {
    release();
    threads_.unlock();
}

void file_lock::lock_shared() {
    std::shared_lock threads(threads_);
    {
        std::lock_guard count(shared_count_mutex_);
        // Only the first shared holder takes the file lock and the others just count: three
        // readers make one LOCK_SH and one release.
        if (shared_count_ == 0) take(LOCK_SH);
        ++shared_count_;
    }
    threads.release();
}

bool file_lock::try_lock() {
    std::unique_lock threads(threads_, std::try_to_lock);
    if (!threads.owns_lock() || !take(LOCK_EX | LOCK_NB)) return false;
    threads.release();
    return true;
}

bool file_lock::try_lock_shared() {
    std::shared_lock threads(threads_, std::try_to_lock);
    if (!threads.owns_lock()) return false;
    {
        std::lock_guard count(shared_count_mutex_);
        if (shared_count_ == 0 && !take(LOCK_SH | LOCK_NB)) return false;
        ++shared_count_;
    }
    threads.release();
    return true;
}

void file_lock::unlock_shared() {
    {
        std::lock_guard count(shared_count_mutex_);
        // The file lock is dropped before the mutex, so a writer that then gets the mutex finds
        // the file free of this process's shared lock.
        if (--shared_count_ == 0) release();
    }
    threads_.unlock_shared();
}

}  // namespace Orvanel::pkg
