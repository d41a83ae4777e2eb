/*
 * Tests file_lock by asking separate processes what they can take. in_child forks, runs a probe
 * that opens its own file_lock on the same path, and turns the child's exit code into an answer,
 * so each probe sees the lock as another process would. The tests cover exclusive and shared
 * holds, waiting on a lock held by lock_holder_process, shared holds counted across threads of one
 * object, emptying of the file on open, and refusal of missing folders and symbolic links.
 */
#include "pkg/file_lock.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "core/path.hpp"
#include "lock_holder_process.hpp"
#include "support/temp_folder.hpp"

namespace Orvanel::pkg {
namespace {

using Orvanel::test::temp_folder;

// Runs probe in a child process and returns its answer (true/false); -1 when
// the child failed.
int in_child(const std::function<bool()>& probe) {
    pid_t pid = ::fork();
    if (pid < 0) return -1;
    // The child leaves through _exit, so it runs no static destructors and flushes no stdio
    // buffers copied from the parent.
    if (pid == 0) {
        // 2 stays the exit code when the probe throws, so a failure to open or lock is told apart
        // from a plain "no" (0).
        int code = 2;
        try {
            code = probe() ? 1 : 0;
        } catch (...) {
        }
        ::_exit(code);
    }
    int status = 0;
    // A waitpid error or a child killed by a signal counts as -1, like exit code 2, so callers
    // comparing with 1 treat every failure as "cannot".
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    int code = WEXITSTATUS(status);
    return code <= 1 ? code : -1;
}

bool other_process_can_lock(const std::string& path) {
    return in_child([&] {
        file_lock mine(path);
        return mine.try_lock();
    }) == 1;
}

bool other_process_can_share(const std::string& path) {
    return in_child([&] {
        file_lock mine(path);
        return mine.try_lock_shared();
    }) == 1;
}

TEST(FileLock, KeepsOtherProcessesOutWhileHeld) {
    temp_folder folder;
    const std::string path = folder / "x.lock";
    file_lock lock(path);
    EXPECT_TRUE(is_regular_file(path));
    // Constructing the lock creates the file but takes no hold, so a child's exclusive try
    // succeeds; the child's hold ends when it exits.
    EXPECT_TRUE(other_process_can_lock(path));

    lock.lock();
    EXPECT_FALSE(other_process_can_lock(path));
    EXPECT_FALSE(other_process_can_share(path));
    // Another descriptor of the file opened and closed here releases nothing.
    { file_lock other(path); }
    EXPECT_FALSE(other_process_can_share(path));
    lock.unlock();
    EXPECT_TRUE(other_process_can_lock(path));

    // A shared hold lets other processes share but still keeps an exclusive taker out.
    lock.lock_shared();
    EXPECT_TRUE(other_process_can_share(path));
    EXPECT_FALSE(other_process_can_lock(path));
    lock.unlock_shared();
    EXPECT_TRUE(other_process_can_lock(path));
}

TEST(FileLock, AProcessThatHoldsTheFileMakesUsWait) {
    temp_folder folder;
    const std::string path = folder / "x.lock";
    test::lock_holder_process holder(path);
    ASSERT_TRUE(holder.held());
    file_lock mine(path);
    EXPECT_FALSE(mine.try_lock());
    EXPECT_FALSE(mine.try_lock_shared());
    // release returns the check's answer (true with the default check) only after the child has
    // let go, so the blocking lock() below cannot hang.
    EXPECT_TRUE(holder.release());
    mine.lock();
    mine.unlock();
}

TEST(FileLock, ThreadsSharingOneLockHoldItUntilTheLastLetsGo) {
    temp_folder folder;
    const std::string path = folder / "x.lock";
    file_lock lock(path);
    lock.lock_shared();
    std::thread([&] {
        lock.lock_shared();
        // A shared hold in this object keeps even its own threads from taking it exclusively.
        EXPECT_FALSE(lock.try_lock());
        lock.unlock_shared();
    }).join();
    // The other thread's release did not drop this thread's hold.
    EXPECT_FALSE(other_process_can_lock(path));
    lock.unlock_shared();
    EXPECT_TRUE(other_process_can_lock(path));

    lock.lock();
    bool other_thread_got_it = true;
    // Starts true so that a thread that never assigns is still seen as a failure.
    std::thread([&] { other_thread_got_it = lock.try_lock_shared(); }).join();
    EXPECT_FALSE(other_thread_got_it);
    lock.unlock();
}

TEST(FileLock, OpeningTheLockFileEmptiesIt) {
    temp_folder folder;
    const std::string path = folder.write("x.lock", "left by an earlier program");
    file_lock lock(path);
    EXPECT_EQ(io::read_file(path), "");
    lock.lock();
    EXPECT_EQ(io::read_file(path), "");
    lock.unlock();
}

TEST(FileLock, RefusesAFileItCannotOpenAndSymbolicLinks) {
    temp_folder folder;
    folder.write("target", "keep");
    ASSERT_EQ(::symlink((folder / "target").c_str(), (folder / "link.lock").c_str()), 0);
    for (const std::string& path : {folder / "none/x.lock", folder / "link.lock"}) {
        try {
            file_lock lock(path);
            ADD_FAILURE() << path;
        } catch (const file_lock_error& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot open the lock file " + path);
        }
    }
    EXPECT_EQ(io::read_file(folder / "target"), "keep");
}

}  // namespace
}  // namespace Orvanel::pkg
