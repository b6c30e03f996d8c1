// The scripted run on the host: the shared step machine over the host's input, compositor and
// virtual clock, consumed by the message loop of the first thread that waits while a script is
// loaded.
#include "platform/host/script/script.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/common/script_steps.h"
#include "platform/host/input/input.h"
#include "platform/host/internal/clock.h"
#include "platform/host/internal/png_write.h"
#include "platform/host/windowing/loop_wait.h"

namespace {

struct ScriptRun {
    bool loaded = false;
    ScriptSteps run;
    std::thread::id thread;
    bool threadKnown = false;
    HostMessageQueue* queue = nullptr;  // the script thread's, while it runs the idle work
};

ScriptRun script;

int64_t RealNow() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

long TimeToNextTimer() { return HostTimeToNextTimer(script.queue); }

void Stylus(ScriptVerb action, int x, int y) {
    HostStylusAction host = action == ScriptVerb::Down   ? HostStylusAction::Down
                            : action == ScriptVerb::Move ? HostStylusAction::Move
                                                         : HostStylusAction::Up;
    HostInjectStylus(host, x, y);
}

void Key(unsigned key, bool repeat) {
    HostInjectKey(key, true, repeat);
    HostInjectKey(key, false, false);
}

bool Capture(const std::string& path) {
    const auto& screen = HostComposeScreen();
    return HostWritePng(path, screen.data(), hostWindowing.screenWidth, hostWindowing.screenHeight);
}

void CloseWindows() {
    std::vector<HWND> windows;
    {
        std::lock_guard<std::recursive_mutex> guard(hostWindowing.lock);
        for (auto& [value, window] : hostWindowing.windows) {
            if (!window->destroying) windows.push_back(window->handle);
        }
    }
    for (HWND window : windows) PostMessageW(window, WM_CLOSE, 0, 0);
}

void Fail(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::exit(1);
}

void Wheel(int x, int y, int delta) { HostInjectWheel(x, y, delta); }

const ScriptCalls HOST_CALLS = {RealNow, TimeToNextTimer, HostAdvanceClock, Stylus, Key, Capture, CloseWindows, Fail, Wheel};

bool IsScriptQueue(HostMessageQueue* queue) {
    if (!script.loaded) return false;
    if (!script.threadKnown) {
        script.thread = queue->thread;
        script.threadKnown = true;
    }
    return queue->thread == script.thread;
}

}  // namespace

bool HostScriptLoaded() { return script.loaded; }
void HostResetScript() { script = ScriptRun{}; }

bool HostLoadScript(const std::string& path, std::string* error) {
    std::vector<ScriptStep> steps;
    if (!ParseScriptFile(path, hostWindowing.screenWidth, hostWindowing.screenHeight, &steps, error)) return false;
    script = ScriptRun{};
    script.loaded = true;
    script.run.path = path;
    script.run.steps = std::move(steps);
    return true;
}

bool HostRunIdleWork(HostMessageQueue* queue) {
    if (!IsScriptQueue(queue)) return false;
    script.queue = queue;
    return RunScriptIdleWork(&script.run, HOST_CALLS);
}

long HostIdleTimeout(HostMessageQueue* queue) {
    if (script.loaded && script.threadKnown && queue->thread == script.thread) {
        script.queue = queue;
        long timeout = ScriptIdleTimeout(script.run, HOST_CALLS);
        if (timeout >= 0) return timeout;
    }
    // A virtual clock moves only with the script; a real one brings the next timer due.
    if (HostClockIsVirtual()) return -1;
    return HostTimeToNextTimer(queue);
}
