// The screen sizes that starts leave for the next: several starts writing at once lose no line,
// and a file that is not a small regular file is as none.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/host/internal/device.h"
#include "platform/host/windowing/screen_memory.h"
#include "support/odd_files.h"
#include "support/temp_device.h"

namespace {

const int WRITERS = 15;  // one fewer than the lines kept

// A separate key for each writer, so no line may stand in for another: a line that is missing
// afterwards was lost, not replaced.
std::string Key(int writer) { return "test|writer " + std::to_string(writer); }

TEST(ScreenMemory, StartsWritingAtOnceLoseNoLine) {
    TempDevice device;
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        std::string path = HostDeviceRuntimeFolder("/tmp") + "/screen-sizes";
        // Each round starts without the file, so the writers also race to create it and not only
        // to change it.
        unlink(path.c_str());
        int go[2];
        ASSERT_EQ(0, pipe(go));
        std::vector<pid_t> writers;
        for (int w = 0; w < WRITERS; ++w) {
            pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                // The read below ends only when no process holds a write end any more. A child
                // that kept its own inherited copy would wait for itself for ever.
                close(go[1]);
                char c;
                // Blocks until the parent closes its write end, then gives 0 for end of file. Only
                // a negative result is a failure, and exit code 2 shows it to the parent.
                if (read(go[0], &c, 1) < 0) _exit(2);
                // The width tells the writer and the height the round: writer 3 in round 2 leaves
                // 323 by 482, so a size from another line or an earlier round would show.
                HostRememberScreenSize(Key(w), 320 + w, 480 + round);
                // Leaves without the exit handlers and buffered output copied from the test
                // process, which would otherwise run or be written a second time.
                _exit(0);
            }
            writers.push_back(pid);
        }
        close(go[0]);
        close(go[1]);  // every writer goes at once
        for (pid_t pid : writers) {
            int status = 0;
            ASSERT_EQ(pid, waitpid(pid, &status, 0));
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        for (int w = 0; w < WRITERS; ++w) {
            int width = 0, height = 0;
            EXPECT_TRUE(HostRecalledScreenSize(Key(w), &width, &height)) << Key(w);
            EXPECT_EQ(320 + w, width);
            EXPECT_EQ(480 + round, height);
        }
    }
}

TEST(ScreenMemory, AnOddFileIsAsNoneAndIsReplaced) {
    TempDevice device;
    std::string path = HostDeviceRuntimeFolder("/tmp") + "/screen-sizes";
    for (const OddFile& odd : OddFiles()) {
        SCOPED_TRACE(odd.what);
        // Nothing here clears the path between kinds, so make has to cope with what the round
        // before left there.
        ASSERT_TRUE(odd.make(path));
        int width = 0, height = 0;
        EXPECT_FALSE(HostRecalledScreenSize(Key(1), &width, &height));
        HostRememberScreenSize(Key(1), 320, 240);
        // A folder is the one kind that a remembered size does not replace, so recalling must
        // still fail after the write. The text has to match the one OddFiles uses.
        bool folder = std::string(odd.what) == "a folder";
        EXPECT_EQ(!folder, HostRecalledScreenSize(Key(1), &width, &height));
        if (!folder) {
            EXPECT_EQ(320, width);
        }
    }
}

}  // namespace
