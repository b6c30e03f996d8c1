// The scripted run's step machine, the same on every build: a step runs only when the program has
// handled everything the last one caused; a wait moves the virtual clock from one due timer to the
// next; a sleep lets the virtual clock follow real time; an until step waits in real time, the
// virtual clock standing still, for a condition that another program brings about; quit gives the program a grace period to
// end. Each build provides the few calls it rests on; all of them run on the script's thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/common/script_parse.h"

struct ScriptCalls {
    int64_t (*realNow)();                             // real milliseconds, never going back
    long (*timeToNextTimer)();                        // virtual ms to the thread's next timer; -1 for none
    void (*advanceClock)(uint32_t ms);
    void (*stylus)(ScriptVerb action, int x, int y);  // Down, Move or Up at a screen point
    void (*key)(unsigned key, bool repeat);           // a press and its release
    bool (*capture)(const std::string& path);         // the screen as a PNG; false if it cannot be written
    void (*closeWindows)();                           // WM_CLOSE to each of the program's windows
    void (*fail)(const std::string& message);         // reports on standard error and ends the run, code 1
    void (*wheel)(int x, int y, int delta);           // one notch over a screen point, 120 away from the user
    void (*type)(const std::string& utf8);            // characters typed on the keyboard, as WM_CHAR
};

struct ScriptSteps {
    std::string path;  // as failures name the script
    std::vector<ScriptStep> steps;
    size_t next = 0;
    uint32_t virtualLeft = 0;  // virtual milliseconds the current wait or sleep still has to pass
    bool sleeping = false;
    int64_t sleepEnd = 0, sleepSeen = 0;
    bool quitting = false;
    int64_t quitDeadline = 0;
    bool waiting = false;  // on an until step: the virtual clock stands still meanwhile
    size_t waitingStep = 0;
    int64_t waitDeadline = 0;
    std::string valueBefore;  // the watched value as the step found it
};

// A wheel notch in the platform's units.
const int SCRIPT_WHEEL_NOTCH = 120;

// How long a program may take to end after quit before the run gives up on it.
const int64_t SCRIPT_QUIT_GRACE_MS = 10000;
// How often an until step looks at its condition while nothing else wakes the program.
const long SCRIPT_UNTIL_POLL_MS = 5;

// Does one piece of the script's work when the queue has nothing ready; false when there is none now.
bool RunScriptIdleWork(ScriptSteps* run, const ScriptCalls& calls);
// How long the loop may block before the script wants to go on (ms); -1 when only a message or a
// timer can move it.
long ScriptIdleTimeout(const ScriptSteps& run, const ScriptCalls& calls);
