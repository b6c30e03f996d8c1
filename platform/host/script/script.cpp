// The scripted run: each line is a step that runs when the queue has nothing ready, so that the
// program has handled everything the previous step caused before the next one comes.
#include "platform/host/script/script.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/host/input/input.h"
#include "platform/host/internal/clock.h"
#include "platform/host/windows/loop_wait.h"

namespace {

enum class Verb { Down, Move, Up, Tap, Key, Wait, Sleep, Capture, Quit };

struct Step {
    Verb verb;
    int x = 0, y = 0;
    unsigned key = 0;
    bool repeat = false;
    uint32_t ms = 0;
    std::string path;
    int line = 0;
};

// How long a program may take to end after quit before the run gives up on it.
const auto QUIT_GRACE = std::chrono::seconds(10);
// The longest wait or sleep one line may ask for: a day.
const long MAX_MS = 24L * 3600 * 1000;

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

bool ParseInt(const std::string& word, long low, long high, long* value) {
    if (word.empty()) return false;
    char* end = nullptr;
    long v = std::strtol(word.c_str(), &end, 10);
    if (*end || v < low || v > high) return false;
    *value = v;
    return true;
}

// Parses one line; an empty result with no error is a blank or comment line.
bool ParseLine(const std::string& text, int number, std::vector<Step>* steps, std::string* error) {
    std::istringstream in(text);
    std::string verb;
    if (!(in >> verb) || verb[0] == '#') return true;
    std::vector<std::string> args;
    for (std::string word; in >> word;) args.push_back(word);
    Step step;
    step.line = number;
    int sw = hostWindowing.screenWidth, sh = hostWindowing.screenHeight;
    auto point = [&](Verb v) {
        long x, y;
        if (args.size() != 2 || !ParseInt(args[0], 0, sw - 1, &x) || !ParseInt(args[1], 0, sh - 1, &y)) {
            *error = verb + " needs X Y on the " + std::to_string(sw) + "x" + std::to_string(sh) + " screen";
            return false;
        }
        step.verb = v;
        step.x = static_cast<int>(x);
        step.y = static_cast<int>(y);
        return true;
    };
    auto duration = [&](Verb v) {
        long ms;
        if (args.size() != 1 || !ParseInt(args[0], 0, MAX_MS, &ms)) {
            *error = verb + " needs a number of milliseconds";
            return false;
        }
        step.verb = v;
        step.ms = static_cast<uint32_t>(ms);
        return true;
    };
    bool ok;
    if (verb == "down") ok = point(Verb::Down);
    else if (verb == "move") ok = point(Verb::Move);
    else if (verb == "up") ok = point(Verb::Up);
    else if (verb == "tap") ok = point(Verb::Tap);
    else if (verb == "wait") ok = duration(Verb::Wait);
    else if (verb == "sleep") ok = duration(Verb::Sleep);
    else if (verb == "key") {
        step.verb = Verb::Key;
        ok = !args.empty() && args.size() <= 2 && (step.key = HostKeyByName(args[0].c_str())) != 0 &&
             (args.size() == 1 || args[1] == "repeat");
        step.repeat = args.size() == 2;
        if (!ok) *error = "key needs RETURN, LEFT, UP, RIGHT, DOWN or TTALK, and optionally repeat";
    } else if (verb == "capture") {
        step.verb = Verb::Capture;
        size_t start = text.find("capture") + 7;
        size_t first = text.find_first_not_of(" \t", start), last = text.find_last_not_of(" \t\r");
        ok = first != std::string::npos && last >= first;
        if (ok) step.path = text.substr(first, last - first + 1);
        else *error = "capture needs a file name";
    } else if (verb == "quit") {
        step.verb = Verb::Quit;
        ok = args.empty();
        if (!ok) *error = "quit takes nothing";
    } else {
        *error = "unknown verb '" + verb + "'";
        ok = false;
    }
    if (ok) steps->push_back(step);
    return ok;
}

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
    std::ifstream in(path);
    if (!in) {
        *error = path + ": cannot read the script";
        return false;
    }
    std::vector<Step> steps;
    std::string text;
    for (int number = 1; std::getline(in, text); ++number) {
        std::string why;
        if (!ParseLine(text, number, &steps, &why)) {
            *error = path + ":" + std::to_string(number) + ": " + why;
            return false;
        }
    }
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
