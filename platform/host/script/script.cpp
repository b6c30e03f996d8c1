// The scripted run: each line is a step that runs when the queue has nothing ready.
#include "platform/host/script/script.h"

#include "platform/host/internal/clock.h"
#include "platform/host/windows/loop_wait.h"

namespace {

struct ScriptRun {
    bool loaded = false;
};

ScriptRun script;

}  // namespace

bool HostScriptLoaded() { return script.loaded; }
void HostResetScript() { script = ScriptRun{}; }

bool HostLoadScript(const std::string& path, std::string* error) {
    *error = path + ": scripted runs are not read yet";
    return false;
}

bool HostRunIdleWork(HostMessageQueue* queue) { return false; }

long HostIdleTimeout(HostMessageQueue* queue) {
    // A virtual clock moves only with the script; a real one brings the next timer due.
    if (HostClockIsVirtual()) return -1;
    return HostTimeToNextTimer(queue);
}
