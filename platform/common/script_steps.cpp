/*
 * Works through a script in small pieces from the program's message loop, with its whole progress
 * held in ScriptSteps. RunScriptIdleWork first finishes what is pending, in the order clock time,
 * sleep, until and quit, and takes the next step when none of these holds it. RunStep either acts
 * at once or sets the state that later calls work off. ScriptIdleTimeout reads the same state to
 * tell the loop how long it may block, so a new kind of waiting needs a branch in both.
 */
#include "platform/common/script_steps.h"

#include <algorithm>

#include "platform/common/script_condition.h"

namespace {

// Once quitting is set, RunScriptIdleWork takes no further steps, so lines after quit do not run.
void BeginQuit(ScriptSteps* run, const ScriptCalls& calls) {
    calls.closeWindows();
    run->quitting = true;
    run->quitDeadline = calls.realNow() + SCRIPT_QUIT_GRACE_MS;
}

void RunStep(ScriptSteps* run, const ScriptCalls& calls, const ScriptStep& step) {
    switch (step.verb) {
    case ScriptVerb::Down:
    case ScriptVerb::Move:
    case ScriptVerb::Up:
        calls.stylus(step.verb, step.x, step.y);
        break;
    case ScriptVerb::Tap:
        calls.stylus(ScriptVerb::Down, step.x, step.y);
        calls.stylus(ScriptVerb::Up, step.x, step.y);
        break;
    case ScriptVerb::Key:
        calls.key(step.key, step.repeat);
        break;
    case ScriptVerb::Type:
        calls.type(step.text);
        break;
    // The script counts notches towards the user as positive, the platform those away from the
    // user, so the sign turns: 3 notches give three calls with -120.
    case ScriptVerb::Wheel:
        // One turn a notch, as a mouse reports it.
        for (int i = 0; i < (step.notches > 0 ? step.notches : -step.notches); ++i)
            calls.wheel(step.x, step.y, step.notches > 0 ? -SCRIPT_WHEEL_NOTCH : SCRIPT_WHEEL_NOTCH);
        break;
    case ScriptVerb::Wait:
        run->virtualLeft = step.ms;
        break;
    case ScriptVerb::Sleep:
        run->sleeping = true;
        // sleepSeen is the real time up to which the virtual clock has already been credited.
        run->sleepSeen = calls.realNow();
        run->sleepEnd = run->sleepSeen + step.ms;
        break;
    case ScriptVerb::Capture:
        if (!calls.capture(step.path)) {
            calls.fail(run->path + ":" + std::to_string(step.line) + ": cannot write " + step.path);
        }
        break;
    case ScriptVerb::Quit:
        BeginQuit(run, calls);
        break;
    case ScriptVerb::Until:
        run->waiting = true;
        // RunScriptIdleWork has moved next on before this runs, so the current step is the one
        // before it.
        run->waitingStep = run->next - 1;
        run->waitDeadline = calls.realNow() + step.ms;
        // The value is read beforehand just when a change is awaited; with data given, the step
        // compares against that.
        run->valueBefore = step.until == ScriptUntil::Value && !step.hasData ? ScriptReadValue(step) : std::string();
        break;
    }
}

}  // namespace

bool RunScriptIdleWork(ScriptSteps* run, const ScriptCalls& calls) {
    if (run->sleeping) {
        // The virtual clock follows real time while sleeping.
        int64_t passed = std::min(calls.realNow(), run->sleepEnd) - run->sleepSeen;
        if (passed > 0) {
            run->virtualLeft += static_cast<uint32_t>(passed);
            run->sleepSeen += passed;
        }
    }
    if (run->virtualLeft) {
        // Time passes in steps from one due timer to the next, each handled before going on.
        long wait = calls.timeToNextTimer();
        uint32_t step = run->virtualLeft;
        // With 50 left and a timer due in 20, the clock moves 20 and 30 stay for later calls. With
        // no timer in reach, the rest passes at once.
        if (wait > 0 && static_cast<uint32_t>(wait) <= run->virtualLeft) step = static_cast<uint32_t>(wait);
        calls.advanceClock(step);
        run->virtualLeft -= step;
        return true;
    }
    // Reached with virtualLeft at 0, so a sleep ends after the virtual clock has caught up.
    if (run->sleeping) {
        if (calls.realNow() < run->sleepEnd) return false;
        run->sleeping = false;
        return true;
    }
    if (run->waiting) {
        const ScriptStep& step = run->steps[run->waitingStep];
        // The loop goes round once more before the next step: a notice of the same change comes first.
        if (ScriptConditionHolds(step, run->valueBefore)) {
            run->waiting = false;
            return true;
        }
        // Tested after the condition, so one that comes true right at the deadline still counts.
        if (calls.realNow() >= run->waitDeadline) {
            calls.fail(run->path + ":" + std::to_string(step.line) + ": until: not so after " + std::to_string(step.ms) +
                       " ms");
        }
        return false;
    }
    if (run->quitting) {
        if (calls.realNow() >= run->quitDeadline) calls.fail(run->path + ": the program did not end after quit");
        return false;
    }
    if (run->next >= run->steps.size()) {
        // A script that ends without quit ends the run all the same.
        BeginQuit(run, calls);
        return true;
    }
    RunStep(run, calls, run->steps[run->next++]);
    return true;
}

long ScriptIdleTimeout(const ScriptSteps& run, const ScriptCalls& calls) {
    if (run.sleeping) {
        int64_t left = run.sleepEnd - calls.realNow();
        long timer = calls.timeToNextTimer();
        // The virtual clock runs with real time during a sleep, so a timer due sooner must wake
        // the loop.
        if (timer >= 0 && timer < left) left = timer;
        return static_cast<long>(std::max<int64_t>(left, 0)) + 1;
    }
    if (run.waiting) {
        int64_t left = std::max<int64_t>(run.waitDeadline - calls.realNow(), 0);
        // Another program's change may send no message, so the loop looks again soon: with 2000
        // left this gives 5 + 1.
        return static_cast<long>(std::min<int64_t>(left, SCRIPT_UNTIL_POLL_MS)) + 1;
    }
    if (run.quitting) return static_cast<long>(std::max<int64_t>(run.quitDeadline - calls.realNow(), 0)) + 1;
    return -1;
}
