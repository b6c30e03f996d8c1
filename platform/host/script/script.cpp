// The scripted run on the host: the shared step machine over the host's input, compositor and
// virtual clock, consumed by the message loop of the first thread that waits while a script is
// loaded (through the windowing module's idle hooks).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/common/script_steps.h"
#include "platform/host/internal/clock.h"
#include "platform/host/internal/display.h"
#include "platform/host/internal/input.h"
#include "platform/host/internal/png_write.h"
#include "platform/host/internal/script.h"
#include "platform/host/internal/windowing.h"

namespace {

struct ScriptRun {
    bool loaded = false;
    bool positionsChecked = false;  // against the screen the run has
    ScriptSteps run;
    std::thread::id thread;
    bool threadKnown = false;
};

ScriptRun script;

int64_t RealNow() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Asked on the script's thread only (the idle work runs there).
long TimeToNextTimer() { return HostTimeToNextTimer(); }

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
    return HostWritePng(path, screen.data(), HostScreenWidth(), HostScreenHeight());
}

void Fail(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::exit(1);
}

void Wheel(int x, int y, int delta) { HostInjectWheel(x, y, delta); }

// As the presenters hand typed text in.
void Type(const std::string& utf8) { HostInjectText(utf8.c_str()); }

const ScriptCalls HOST_CALLS = {RealNow, TimeToNextTimer, HostAdvanceClock, Stylus, Key, Capture, HostCloseAllWindows,
                                Fail, Wheel, Type};

// The first thread whose loop runs out of work while a script is loaded runs it.
bool IsScriptThread() {
    if (!script.loaded) return false;
    if (!script.threadKnown) {
        script.thread = std::this_thread::get_id();
        script.threadKnown = true;
    }
    return std::this_thread::get_id() == script.thread;
}

// A screen that only the display could tell is known by the first step: a position off it is a
// bad line as it would have been when the script was read.
void CheckPositionsOnce() {
    if (script.positionsChecked) return;
    script.positionsChecked = true;
    HostAwaitDisplay();
    std::string error;
    if (ScriptPositionsFit(script.run.path, script.run.steps, HostScreenWidth(), HostScreenHeight(), &error)) return;
    std::fprintf(stderr, "%s\n", error.c_str());
    std::exit(2);
}

bool RunIdleWork() {
    if (!IsScriptThread()) return false;
    CheckPositionsOnce();
    return RunScriptIdleWork(&script.run, HOST_CALLS);
}

long IdleTimeout() {
    if (!script.loaded || !script.threadKnown || std::this_thread::get_id() != script.thread) return -1;
    return ScriptIdleTimeout(script.run, HOST_CALLS);
}

const HostIdleHooks IDLE_HOOKS = {RunIdleWork, IdleTimeout};

}  // namespace

void HostResetScript() {
    HostSetIdleHooks(nullptr);
    script = ScriptRun{};
}

bool HostLoadScript(const std::string& path, std::string* error, bool screenKnown) {
    std::vector<ScriptStep> steps;
    int width = screenKnown ? HostScreenWidth() : 0, height = screenKnown ? HostScreenHeight() : 0;
    if (!ParseScriptFile(path, width, height, &steps, error)) return false;
    script = ScriptRun{};
    script.loaded = true;
    script.run.path = path;
    script.run.steps = std::move(steps);
    HostSetIdleHooks(&IDLE_HOOKS);
    return true;
}
