// The wait of the message loop: poll() on the queue's eventfd and the watched descriptors, or,
// with a window shown, the presenter's wait: X11 and Wayland poll their connection beside the
// same descriptors; SDL waits for its events, woken by a helper thread that polls them.
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <vector>

#include "platform/host/internal/clock.h"
#include "platform/host/internal/loop.h"
#include "platform/host/testing.h"
#include "platform/host/windowing/loop_wait.h"
#include "platform/host/windowing/presenter_calls.h"

namespace {

struct Watch {
    int fd;
    HostFdCallback callback;
    void* context;
    std::thread::id thread;
};

std::mutex watchLock;
std::vector<Watch> watches;
std::atomic<uint64_t> loopWaits{0};

void Drain(int fd) {
    uint64_t count;
    while (read(fd, &count, sizeof count) > 0) {
    }
}

std::vector<Watch> WatchesOfThisThread() {
    std::lock_guard<std::mutex> guard(watchLock);
    std::vector<Watch> own;
    for (const auto& w : watches) {
        if (w.thread == std::this_thread::get_id()) own.push_back(w);
    }
    return own;
}

// Polls the queue's eventfd and this thread's descriptors; runs the callbacks of readable ones.
bool PollSources(HostMessageQueue* queue, long timeoutMs) {
    std::vector<Watch> own = WatchesOfThisThread();
    std::vector<pollfd> fds;
    fds.push_back(pollfd{queue->wakeFd, POLLIN, 0});
    for (const auto& w : own) fds.push_back(pollfd{w.fd, POLLIN, 0});
    int ready = poll(fds.data(), fds.size(), static_cast<int>(timeoutMs));
    if (ready <= 0) return false;
    if (fds[0].revents) Drain(queue->wakeFd);
    for (size_t i = 1; i < fds.size(); ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        // The callback may have unwatched it meanwhile (an earlier callback of this round).
        bool stillWatched = false;
        {
            std::lock_guard<std::mutex> guard(watchLock);
            for (const auto& w : watches) stillWatched |= w.fd == own[i - 1].fd;
        }
        if (stillWatched) own[i - 1].callback(own[i - 1].fd, own[i - 1].context);
    }
    return true;
}

}  // namespace

void HostWatchFd(int fd, HostFdCallback callback, void* context) {
    if (fd < 0 || !callback) return;
    {
        std::lock_guard<std::mutex> guard(watchLock);
        for (auto& w : watches) {
            if (w.fd == fd) {
                w = Watch{fd, callback, context, std::this_thread::get_id()};
                return;
            }
        }
        watches.push_back(Watch{fd, callback, context, std::this_thread::get_id()});
    }
    // The SDL wait's helper thread polls a list made before: woken, it makes it again.
    HostMessageQueue* queue = HostQueueOfThisThread();
    uint64_t one = 1;
    if (queue != nullptr && queue->wakeFd >= 0 && write(queue->wakeFd, &one, sizeof one) < 0) {
    }
}

void HostUnwatchFd(int fd) {
    std::lock_guard<std::mutex> guard(watchLock);
    for (auto it = watches.begin(); it != watches.end(); ++it) {
        if (it->fd == fd) {
            watches.erase(it);
            return;
        }
    }
}

std::vector<int> HostWatchedFdsOf(std::thread::id thread) {
    std::lock_guard<std::mutex> guard(watchLock);
    std::vector<int> fds;
    for (const auto& w : watches) {
        if (w.thread == thread) fds.push_back(w.fd);
    }
    return fds;
}

void HostServiceSources(HostMessageQueue* queue) {
    // What a callback set off (a hive it wrote, a message it posted) is taken in the same round,
    // so that the SDL wait's helper thread is not woken for it once more.
    for (int round = 0; round < 4 && PollSources(queue, 0); ++round) {
    }
    if (HostPresenterActive()) {
        HostPumpPresenterEvents();
        HostPresent();
    }
}

void HostWaitForWork(HostMessageQueue* queue, long timeoutMs) {
    ++loopWaits;
    if (HostPresenterActive()) {
        HostPresent();
        HostPresenterWait(timeoutMs);
        return;
    }
    PollSources(queue, timeoutMs);
}

long HostIdleTimeout(HostMessageQueue* queue) {
    long timeout = HostIdleWorkTimeout();
    if (timeout >= 0) return timeout;
    // A virtual clock moves only with the idle work; a real one brings the next timer due.
    if (HostClockIsVirtual()) return -1;
    return HostTimeToNextTimer(queue);
}

uint64_t HostLoopWaits() { return loopWaits; }
