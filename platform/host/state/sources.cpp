// Runs the host's status sources on the window thread. Each source is read when it changes, as
// far as Linux tells: the kernel's uevents (power supplies, radios), /dev/rfkill, rtnetlink's link
// messages (interfaces up or down), a timer at each change of the wall-clock minute. Only a source
// without events is polled, slowly: the modem (asked on one thread kept for it) and a /sys that is
// not the kernel's (TARVEL_SYS_ROOT). Nothing is read while no window of the program shows; what
// came meanwhile is read once when one shows again.
#include <fcntl.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "platform/host/api/kernel.h"
#include "platform/host/api/registry.h"
#include "platform/host/internal/clock.h"
#include "platform/host/internal/loop.h"
#include "platform/host/internal/state.h"
#include "platform/host/internal/utf.h"
#include "platform/host/internal/windowing.h"

namespace {

const long POLL_MS = 30000;
const char* KERNEL_SYS = "/sys";

// TARVEL_STATE_POLL_MS shortens the slow poll for tests that wait for it.
long PollMilliseconds() {
    const char* set = std::getenv("TARVEL_STATE_POLL_MS");
    char* end = nullptr;
    long ms = set != nullptr ? std::strtol(set, &end, 10) : 0;
    return set != nullptr && *set != 0 && *end == 0 && ms >= 10 && ms <= POLL_MS ? ms : POLL_MS;
}

std::string SysRoot() {
    const char* set = std::getenv("TARVEL_SYS_ROOT");
    return set != nullptr && *set != 0 ? set : KERNEL_SYS;
}

struct Sources {
    bool started = false;
    std::string sys;
    int pollFd = -1;    // armed only while a source has no events
    int minuteFd = -1;
    int ueventFd = -1;  // the kernel's uevents
    int rfkillFd = -1;
    int routeFd = -1;   // rtnetlink, links
    bool pollArmed = false;
    bool behind = false;  // something came while no window showed
    bool modemAsked = false;
    HostStatusValues sysValues = {};
};
Sources sources;

bool SourcesWanted() {
    const char* mode = std::getenv("TARVEL_STATE");
    if (mode != nullptr && std::strcmp(mode, "registry") == 0) return false;
    if (mode != nullptr && std::strcmp(mode, "host") == 0) return true;
    return !HostClockIsVirtual();
}

std::u16string MinuteText() {
    // Not time(), whose coarse clock may still be in the minute the timer just ended.
    timespec precise = {};
    clock_gettime(CLOCK_REALTIME, &precise);
    time_t now = precise.tv_sec;
    tm local = {};
    localtime_r(&now, &local);
    char text[32];
    strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return HostFromUtf8(text);
}

// The modem as last asked. The bus is first asked when a window shows, never at start-up, so
// that loading libdbus and a slow bus take nothing from a program's start.
HostStatusValues modem = {};

// The modem is asked on one thread kept for it, since each bus call may take its whole timeout;
// the thread also listens to the service's signals on the kept connection and asks again when one
// comes. Questions reach it through an eventfd, answers come back to the window thread through
// another that its loop watches.
struct ModemQuery {
    std::mutex lock;
    std::thread thread;
    int askFd = -1;
    int doneFd = -1;
    bool out = false;   // asked and not yet answered (window thread only)
    bool stop = false;
    HostStatusValues answer = {};
    std::atomic<bool> listening{false};  // the service's changes come as signals: no poll for it
};
ModemQuery modemQuery;

void WriteValues() {
    HostStatusValues values = sources.sysValues;
    values.signalRaw = modem.signalRaw;
    values.operatorName = modem.operatorName;
    HostWriteStatusValues(values, MinuteText());
}

void StopModemQuery() {
    {
        std::lock_guard<std::mutex> guard(modemQuery.lock);
        modemQuery.stop = true;
    }
    uint64_t one = 1;
    if (write(modemQuery.askFd, &one, sizeof one) < 0) {
    }
    // A program that ends while the bus is asked waits for the answer (a fraction of a second).
    if (modemQuery.thread.joinable()) modemQuery.thread.join();
}

void AnswerModemQuestions() {
    bool ask = false;
    for (;;) {
        if (!ask) {
            pollfd fds[2] = {{modemQuery.askFd, POLLIN, 0}, {HostModemSignalFd(), POLLIN, 0}};
            modemQuery.listening.store(fds[1].fd >= 0);
            if (poll(fds, fds[1].fd >= 0 ? 2 : 1, -1) < 0) continue;
            uint64_t count = 0;
            while (read(modemQuery.askFd, &count, sizeof count) > 0) ask = true;
            if (fds[1].fd >= 0 && fds[1].revents != 0) ask |= HostTakeModemSignals();
        }
        {
            std::lock_guard<std::mutex> guard(modemQuery.lock);
            if (modemQuery.stop) return;
        }
        if (!ask) continue;
        HostStatusValues values = {};
        HostReadModemValues(&values);
        // A signal that came while it was asked makes the answer old at once.
        ask = HostTakeModemSignals();
        {
            std::lock_guard<std::mutex> guard(modemQuery.lock);
            modemQuery.answer = values;
        }
        modemQuery.listening.store(HostModemSignalFd() >= 0);
        uint64_t one = 1;
        if (write(modemQuery.doneFd, &one, sizeof one) < 0) {
        }
    }
}

void ArmPoll();

void OnModemAnswer(int fd, void*) {
    uint64_t count = 0;
    while (read(fd, &count, sizeof count) > 0) {
    }
    {
        std::lock_guard<std::mutex> guard(modemQuery.lock);
        modem = modemQuery.answer;
    }
    modemQuery.out = false;
    WriteValues();
    ArmPoll();
}

void AskModem() {
    if (modemQuery.doneFd < 0) {
        modemQuery.askFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        modemQuery.doneFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (modemQuery.askFd < 0 || modemQuery.doneFd < 0) return;
        HostWatchFd(modemQuery.doneFd, OnModemAnswer, nullptr);
        modemQuery.thread = std::thread(AnswerModemQuestions);
        std::atexit(StopModemQuery);
    }
    if (modemQuery.out) return;  // the last question is still out
    modemQuery.out = true;
    uint64_t one = 1;
    if (write(modemQuery.askFd, &one, sizeof one) < 0) {
    }
}

// The kernel's events describe its own /sys; a tree of another root (tests) has none.
bool SysHasEvents() { return sources.sys == KERNEL_SYS && sources.ueventFd >= 0 && sources.routeFd >= 0; }

// The modem is polled while a bus is there to ask and its signals are not listened to.
bool PollNeeded() { return !SysHasEvents() || (HostModemBusPresent() && !modemQuery.listening.load()); }

void ArmPoll() {
    bool wanted = PollNeeded();
    if (wanted == sources.pollArmed) return;
    sources.pollArmed = wanted;
    long poll = PollMilliseconds();
    itimerspec every = {};
    if (wanted) {
        every.it_value = timespec{poll / 1000, poll % 1000 * 1000000};
        every.it_interval = every.it_value;
    }
    timerfd_settime(sources.pollFd, 0, &every, nullptr);
}

void ArmMinuteTimer() {
    timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    itimerspec at = {};
    at.it_value.tv_sec = (now.tv_sec / 60 + 1) * 60;
    // Absolute on the wall clock, and cancelled when the clock is set, so a changed time shows at once.
    timerfd_settime(sources.minuteFd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &at, nullptr);
}

void ReadSys() { HostReadStatusValues(sources.sys, &sources.sysValues); }

// Every source once: the first values, a poll, and the catching up after a hidden while.
void ReadAll(bool askModem) {
    ReadSys();
    if (askModem && HostModemBusPresent()) AskModem();
    WriteValues();
    ArmPoll();
}

bool Showing() {
    if (HostAnyWindowShown()) return true;
    sources.behind = true;
    return false;
}

void Drain(int fd) {
    char buffer[8192];
    while (recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
    }
}

void OnTimerFd(int fd, void*) {
    uint64_t expirations = 0;
    while (read(fd, &expirations, sizeof expirations) > 0) {
    }
    bool minute = fd == sources.minuteFd;
    if (!Showing()) {
        // Asleep until a window shows: the timers are armed again then.
        itimerspec off = {};
        timerfd_settime(fd, 0, &off, nullptr);
        if (fd == sources.pollFd) sources.pollArmed = false;
        return;
    }
    if (minute) ArmMinuteTimer();
    // The minute's wake reads the sources without events too: one wake, not two.
    if (minute && SysHasEvents()) {
        // A bus come since is asked (and listened to from then on).
        if (HostModemBusPresent() && !modemQuery.listening.load()) AskModem();
        WriteValues();
        ArmPoll();
    } else {
        ReadAll(true);
    }
}

// A uevent is "ACTION@DEVPATH" then NUL-separated KEY=VALUE lines; only supplies and radios count.
bool UeventOfInterest(const char* message, size_t length) {
    for (size_t at = 0; at < length; at += std::strlen(message + at) + 1) {
        const char* line = message + at;
        if (std::strcmp(line, "SUBSYSTEM=power_supply") == 0 || std::strcmp(line, "SUBSYSTEM=rfkill") == 0) return true;
    }
    return false;
}

void OnUevent(int fd, void*) {
    bool wanted = false;
    char buffer[8192];
    ssize_t n;
    while ((n = recv(fd, buffer, sizeof buffer - 1, MSG_DONTWAIT)) > 0) {
        buffer[n] = 0;
        wanted |= UeventOfInterest(buffer, static_cast<size_t>(n));
    }
    if (!wanted || !Showing()) return;
    ReadSys();
    WriteValues();
}

void OnSysEvent(int fd, void*) {
    Drain(fd);
    // /dev/rfkill is read rather than received.
    char event[64];
    while (fd == sources.rfkillFd && read(fd, event, sizeof event) > 0) {
    }
    if (!Showing()) return;
    ReadSys();
    WriteValues();
}

int OpenNetlink(int protocol, unsigned groups) {
    int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol);
    if (fd < 0) return -1;
    sockaddr_nl address = {};
    address.nl_family = AF_NETLINK;
    address.nl_groups = groups;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void OpenEvents() {
    if (sources.sys != KERNEL_SYS) return;
    // Group 1: the kernel's own messages (not udev's, which need udev running).
    sources.ueventFd = OpenNetlink(NETLINK_KOBJECT_UEVENT, 1);
    // Links only: the values count interfaces up, whatever their addresses.
    sources.routeFd = OpenNetlink(NETLINK_ROUTE, RTMGRP_LINK);
    // Radios also raise uevents; where the device can be read it says more at once.
    sources.rfkillFd = open("/dev/rfkill", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (sources.ueventFd >= 0) HostWatchFd(sources.ueventFd, OnUevent, nullptr);
    if (sources.routeFd >= 0) HostWatchFd(sources.routeFd, OnSysEvent, nullptr);
    if (sources.rfkillFd >= 0) {
        // Opening it tells of every radio there is: already read below.
        char event[64];
        while (read(sources.rfkillFd, event, sizeof event) > 0) {
        }
        HostWatchFd(sources.rfkillFd, OnSysEvent, nullptr);
    }
}

}  // namespace

void HostStartStateSources() {
    if (sources.started) return;
    sources.started = true;
    if (!SourcesWanted()) return;
    sources.sys = SysRoot();
    sources.pollFd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    sources.minuteFd = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (sources.pollFd < 0 || sources.minuteFd < 0) return;
    OpenEvents();
    HostListenToWindowsShown(HostCatchUpStateSources);
    ArmMinuteTimer();
    HostWatchFd(sources.pollFd, OnTimerFd, nullptr);
    HostWatchFd(sources.minuteFd, OnTimerFd, nullptr);
    // The values are in the hive before the caller's first read; the modem is asked at the poll.
    ReadAll(false);
}

void HostPollStateSourcesNow() { ReadAll(true); }

void HostCatchUpStateSources() {
    if (!sources.started || sources.minuteFd < 0) return;
    // The modem is first asked once a window shows: the program's own start goes first.
    if (!sources.modemAsked) {
        sources.modemAsked = true;
        if (HostModemBusPresent()) AskModem();
    }
    if (!sources.behind) return;
    sources.behind = false;
    ArmMinuteTimer();
    sources.pollArmed = false;
    ReadAll(true);
}
