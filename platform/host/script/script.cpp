// The scripted run: each line is a step that runs when the queue has nothing ready, so that the
// program has handled everything the previous step caused before the next one comes.
#include "platform/host/script/script.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/common/script_parse.h"
#include "platform/host/input/input.h"
#include "platform/host/internal/clock.h"
#include "platform/host/windows/loop_wait.h"

namespace {

using Verb = ScriptVerb;
using Step = ScriptStep;

// How long a program may take to end after quit before the run gives up on it.
const auto QUIT_GRACE = std::chrono::seconds(10);

using Clock = std::chrono::steady_clock;

struct ScriptRun {
    bool loaded = false;
    std::string path;
    std::vector<Step> steps;
    size_t next = 0;
    std::thread::id thread;
    bool threadKnown = false;
    uint32_t virtualLeft = 0;  // virtual milliseconds the current wait or sleep still has to pass
    bool sleeping = false;
    Clock::time_point sleepEnd, sleepSeen;
    bool quitting = false;
    Clock::time_point quitDeadline;
};

ScriptRun script;

void Advance(uint32_t ms) {
    if (ms) HostAdvanceClock(ms);
}

void BeginQuit() {
    std::vector<HWND> windows;
    {
        std::lock_guard<std::recursive_mutex> guard(hostWindowing.lock);
        for (auto& [value, window] : hostWindowing.windows) {
            if (!window->destroying) windows.push_back(window->handle);
        }
    }
    for (HWND window : windows) PostMessageW(window, WM_CLOSE, 0, 0);
    script.quitting = true;
    script.quitDeadline = Clock::now() + QUIT_GRACE;
}

void RunStep(const Step& step) {
    switch (step.verb) {
    case Verb::Down:
        HostInjectStylus(HostStylusAction::Down, step.x, step.y);
        break;
    case Verb::Move:
        HostInjectStylus(HostStylusAction::Move, step.x, step.y);
        break;
    case Verb::Up:
        HostInjectStylus(HostStylusAction::Up, step.x, step.y);
        break;
    case Verb::Tap:
        HostInjectStylus(HostStylusAction::Down, step.x, step.y);
        HostInjectStylus(HostStylusAction::Up, step.x, step.y);
        break;
    case Verb::Key:
        HostInjectKey(step.key, true, step.repeat);
        HostInjectKey(step.key, false, false);
        break;
    case Verb::Wait:
        script.virtualLeft = step.ms;
        break;
    case Verb::Sleep:
        script.sleeping = true;
        script.sleepSeen = Clock::now();
        script.sleepEnd = script.sleepSeen + std::chrono::milliseconds(step.ms);
        break;
    case Verb::Capture: {
        const auto& screen = HostComposeScreen();
        if (!HostWritePng(step.path, screen.data(), hostWindowing.screenWidth, hostWindowing.screenHeight)) {
            std::fprintf(stderr, "%s:%d: cannot write %s\n", script.path.c_str(), step.line, step.path.c_str());
            std::exit(1);
        }
        break;
    }
    case Verb::Quit:
        BeginQuit();
        break;
    }
}

}  // namespace

bool HostScriptLoaded() { return script.loaded; }
void HostResetScript() { script = ScriptRun{}; }

bool HostLoadScript(const std::string& path, std::string* error) {
    std::vector<Step> steps;
    if (!ParseScriptFile(path, hostWindowing.screenWidth, hostWindowing.screenHeight, &steps, error)) return false;
    script = ScriptRun{};
    script.loaded = true;
    script.path = path;
    script.steps = std::move(steps);
    return true;
}

bool HostRunIdleWork(HostMessageQueue* queue) {
    if (!script.loaded) return false;
    if (!script.threadKnown) {
        script.thread = queue->thread;
        script.threadKnown = true;
    }
    if (queue->thread != script.thread) return false;
    if (script.sleeping) {
        // The virtual clock follows real time while sleeping.
        auto now = Clock::now();
        auto until = std::min(now, script.sleepEnd);
        auto passed = std::chrono::duration_cast<std::chrono::milliseconds>(until - script.sleepSeen);
        if (passed.count() > 0) {
            script.virtualLeft += static_cast<uint32_t>(passed.count());
            script.sleepSeen += passed;
        }
    }
    if (script.virtualLeft) {
        // Time passes in steps from one due timer to the next, each handled before going on.
        long wait = HostTimeToNextTimer(queue);
        if (wait > 0 && static_cast<uint32_t>(wait) <= script.virtualLeft) {
            Advance(static_cast<uint32_t>(wait));
            script.virtualLeft -= static_cast<uint32_t>(wait);
            return true;
        }
        Advance(script.virtualLeft);
        script.virtualLeft = 0;
        return true;
    }
    if (script.sleeping) {
        if (Clock::now() < script.sleepEnd) return false;
        script.sleeping = false;
        return true;
    }
    if (script.quitting) {
        if (Clock::now() >= script.quitDeadline) {
            std::fprintf(stderr, "%s: the program did not end after quit\n", script.path.c_str());
            std::exit(1);
        }
        return false;
    }
    if (script.next >= script.steps.size()) {
        // A script that ends without quit ends the run all the same.
        BeginQuit();
        return true;
    }
    RunStep(script.steps[script.next++]);
    return true;
}

long HostIdleTimeout(HostMessageQueue* queue) {
    if (script.loaded && script.threadKnown && queue->thread == script.thread) {
        auto now = Clock::now();
        if (script.sleeping) {
            long left = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(script.sleepEnd - now).count());
            long timer = HostTimeToNextTimer(queue);
            if (timer >= 0 && timer < left) left = timer;
            return std::max(left, 0L) + 1;
        }
        if (script.quitting) {
            return std::max(0L, static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    script.quitDeadline - now).count())) + 1;
        }
    }
    // A virtual clock moves only with the script; a real one brings the next timer due.
    if (HostClockIsVirtual()) return -1;
    return HostTimeToNextTimer(queue);
}
