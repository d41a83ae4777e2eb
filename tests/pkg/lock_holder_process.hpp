// A child process that holds a file's lock exclusively, for the tests of what
// another process sees. Every wait ends when the child ends.
#pragma once

#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "pkg/file_lock.hpp"

namespace Orvanel::pkg::test {

class lock_holder_process {
public:
    // Returns once the child holds the lock of path (held() is false when it
    // could not). Before it lets go, the child runs check.
    explicit lock_holder_process(const std::string& path, std::function<bool()> check = [] { return true; }) {
        if (::pipe(to_child_) != 0 || ::pipe(to_parent_) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            char c = 'n';
            try {
                file_lock theirs(path);
                theirs.lock();
                c = 'h';
                (void)!::write(to_parent_[1], &c, 1);
                (void)!::read(to_child_[0], &c, 1);
                c = check() ? 'y' : 'n';
                theirs.unlock();
            } catch (...) {
            }
            (void)!::write(to_parent_[1], &c, 1);
            ::_exit(0);
        }
        char c = 0;
        held_ = pid_ > 0 && ::read(to_parent_[0], &c, 1) == 1 && c == 'h';
    }
    ~lock_holder_process() {
        release();
        if (pid_ > 0) {
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        for (int fd : {to_child_[0], to_child_[1], to_parent_[0], to_parent_[1]})
            if (fd >= 0) ::close(fd);
    }
    lock_holder_process(const lock_holder_process&) = delete;
    lock_holder_process& operator=(const lock_holder_process&) = delete;

    bool held() const { return held_; }

    // Lets the child run its check and let go; returns the check's answer once
    // the lock is free.
    bool release() {
        if (!held_) return answer_;
        held_ = false;
        char c = 'r';
        if (::write(to_child_[1], &c, 1) != 1 || ::read(to_parent_[0], &c, 1) != 1) return answer_ = false;
        return answer_ = c == 'y';
    }

private:
    int to_child_[2] = {-1, -1};
    int to_parent_[2] = {-1, -1};
    pid_t pid_ = -1;
    bool held_ = false;
    bool answer_ = false;
};

}  // namespace Orvanel::pkg::test
