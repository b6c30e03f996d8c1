// The message queue of each thread, in Windows' order: sent messages, posted messages, WM_QUIT,
// input, WM_PAINT while a window is invalid, then WM_TIMER for due timers.
#include <algorithm>
#include <chrono>

#include "platform/host/api/kernel.h"
#include "platform/host/windowing/loop_wait.h"
#include "platform/host/windowing/window_state.h"

namespace {

// Picks the next message for a thread from its queue's lists and its windows' state.
// HostNextMessage does the choosing: it runs sent messages in place, then returns a stored posted,
// quit or input message, or makes up a WM_PAINT or WM_TIMER. GetMessageW wraps it in a loop of
// servicing sources, idle work and waiting, while PeekMessageW and HostTakeReadyMessage ask once.
// Other threads add to the queues under hostWindowing.lock, which HostDispatchSent lets go before
// it calls a window's proc. The position kept here is the last mouse message's, in screen
// coordinates.
POINT lastStylus{0, 0};

bool Matches(const MSG& m, HWND filter, UINT filterMin, UINT filterMax) {
    if (filter && m.hwnd != filter) return false;
    // A range of 0 to 0 means no range at all, as in Windows, so it must be tested before the
    // comparison below, which would let through message 0 alone.
    if (filterMin == 0 && filterMax == 0) return true;
    return m.message >= filterMin && m.message <= filterMax;
}

// Takes the oldest match and leaves the messages it skips in their places, so a filtered call does
// not disturb the order seen by a later unfiltered one. Without a match msg is left untouched.
bool TakeFrom(std::deque<MSG>& queue, MSG* msg, HWND filter, UINT filterMin, UINT filterMax, bool remove) {
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        if (!Matches(*it, filter, filterMin, filterMax)) continue;
        *msg = *it;
        if (remove) queue.erase(it);
        return true;
    }
    return false;
}

// Elapsed time as the platform computes it: unsigned 32-bit differences, so that wrapping is fine.
int32_t TicksUntil(uint32_t due, uint32_t now) { return static_cast<int32_t>(due - now); }

// A null timer means that none was found. Both pointers reach into the window table and a window's
// timer list, so they hold only while hostWindowing.lock is kept.
struct DueTimer {
    HostWindow* window = nullptr;
    HostTimer* timer = nullptr;
};

// The caller holds hostWindowing.lock, for the walk and for as long as it uses the result.
DueTimer EarliestTimer(HostMessageQueue* queue, HWND filter) {
    uint32_t now = GetTickCount();
    DueTimer best;
    int32_t bestWait = 0;
    for (auto& [value, window] : hostWindowing.windows) {
        if (window->queue != queue || window->destroying) continue;
        if (filter && window->handle != filter) continue;
        for (auto& timer : window->timers) {
            // An overdue timer counts as a wait of 0, so overdue ones tie and the one set first
            // wins: one 50 ms late with order 7 loses to one 5 ms late with order 3. The
            // difference survives the wrap of the tick count: due 5 at now 0xFFFFFFFE gives 7.
            int32_t wait = std::max<int32_t>(TicksUntil(timer.due, now), 0);
            if (!best.timer || wait < bestWait || (wait == bestWait && timer.order < best.timer->order)) {
                best = DueTimer{window.get(), &timer};
                bestWait = wait;
            }
        }
    }
    return best;
}

}  // namespace

bool HostDispatchSent(HostMessageQueue* queue) {
    HostSentMessage sent;
    {
        // The lock covers only the taking. The proc below runs without it, as it may send to
        // another thread that needs the lock to answer; and the message is off the queue by then,
        // so a nested dispatch does not run it twice.
        std::lock_guard<std::recursive_mutex> guard(hostWindowing.lock);
        if (queue->sent.empty()) return false;
        sent = std::move(queue->sent.front());
        queue->sent.pop_front();
    }
    LRESULT result = 0;
    HostWindow* window = HostFindWindow(sent.window);
    if (window && !window->destroying) result = window->proc(sent.window, sent.message, sent.wParam, sent.lParam);
    // The reply goes out even when the window is gone or being destroyed, with result 0; otherwise
    // a sender waiting in SendMessageW would never return.
    if (sent.reply) sent.reply(result);
    return true;
}

void HostQueueSent(HostWindow* window, HostSentMessage sent) {
    std::lock_guard<std::recursive_mutex> guard(hostWindowing.lock);
    window->queue->sent.push_back(std::move(sent));
    HostWakeQueue(window->queue);
}

// Returns false with msg untouched when nothing matches. With remove false a message stays for the
// next call, but sent messages are run all the same.
bool HostNextMessage(MSG* msg, HWND filter, UINT filterMin, UINT filterMax, bool remove, bool timers) {
    HostMessageQueue* queue = HostQueueOfThisThread();
    // This comes before the lock is taken, since the procs it calls must run unlocked. The filter
    // does not hold sent messages back.
    while (HostDispatchSent(queue)) {
    }
    std::lock_guard<std::recursive_mutex> guard(hostWindowing.lock);
    uint32_t now = GetTickCount();
    // The time is that of the taking, not of the posting.
    auto stamp = [&](MSG* m) {
        m->time = now;
        m->pt = lastStylus;
    };
    if (TakeFrom(queue->posted, msg, filter, filterMin, filterMax, remove)) {
        stamp(msg);
        return true;
    }
    // Quit is a flag, not a queue entry: it is reported once no posted message matches, whatever
    // the filter, and stays set when the caller only peeks.
    if (queue->quit) {
        *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(queue->quitCode), 0, now, lastStylus};
        if (remove) queue->quit = false;
        return true;
    }
    if (TakeFrom(queue->input, msg, filter, filterMin, filterMax, remove)) {
        stamp(msg);
        if (msg->message >= WM_MOUSEMOVE && msg->message <= WM_LBUTTONUP) {
            HostWindow* window = HostFindWindow(msg->hwnd);
            if (window) {
                // The message holds client coordinates, read as signed 16-bit values so that a
                // drag past the left or top edge stays negative: 0xFFFB is -5, which in a window
                // at left 10 gives x 5. If the window is gone, the earlier position stands.
                lastStylus = POINT{window->rect.left + static_cast<SHORT>(LOWORD(msg->lParam)),
                                   window->rect.top + static_cast<SHORT>(HIWORD(msg->lParam))};
            }
            msg->pt = lastStylus;
        }
        return true;
    }
    // The probe message carries the filter as its own window, so only the message range is tested
    // here; the windows are compared one by one in the loop.
    if (Matches(MSG{filter, WM_PAINT}, filter, filterMin, filterMax)) {
        for (auto& [value, window] : hostWindowing.windows) {
            // Nothing is taken off here even with remove set: WM_PAINT comes again on the next
            // call until the window's invalid flag is cleared.
            if (window->queue != queue || window->destroying || !window->invalid) continue;
            if (!window->visible || window->minimized) continue;
            if (filter && window->handle != filter) continue;
            *msg = MSG{window->handle, WM_PAINT, 0, 0};
            stamp(msg);
            return true;
        }
    }
    if (timers && Matches(MSG{filter, WM_TIMER}, filter, filterMin, filterMax)) {
        DueTimer due = EarliestTimer(queue, filter);
        // The earliest timer stands for the others: if it is not due, none is. Once taken, a timer
        // of 100 ms that was due at 1000 and is read at 1250 is next due at 1350.
        if (due.timer && TicksUntil(due.timer->due, now) <= 0) {
            *msg = MSG{due.window->handle, WM_TIMER, due.timer->id, 0};
            stamp(msg);
            // The next period counts from now, as a late timer on the platform does not catch up.
            if (remove) due.timer->due = now + due.timer->elapse;
            return true;
        }
    }
    return false;
}

// Returns 0 for an overdue timer and -1 when the queue's windows have none, which the wait takes
// as no time limit.
long HostTimeToNextTimer(HostMessageQueue* queue) {
    std::lock_guard<std::recursive_mutex> guard(hostWindowing.lock);
    DueTimer due = EarliestTimer(queue, nullptr);
    if (!due.timer) return -1;
    return std::max<int32_t>(TicksUntil(due.timer->due, GetTickCount()), 0);
}

bool HostFireDueTimer(HostMessageQueue* queue) {
    MSG msg;
    if (!HostNextMessage(&msg, nullptr, WM_TIMER, WM_TIMER, true)) return false;
    DispatchMessageW(&msg);
    return true;
}

// Input has its own list, so posted messages overtake it however late they come. Input for an
// unknown window is dropped.
void HostPostInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    std::lock_guard<std::recursive_mutex> guard(hostWindowing.lock);
    HostWindow* record = HostFindWindow(window);
    if (!record) return;
    record->queue->input.push_back(MSG{window, message, wParam, lParam});
    HostWakeQueue(record->queue);
}

// ---- the calls ----------------------------------------------------------------------------------

BOOL GetMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax) {
    if (!msg) return -1;
    HostMessageQueue* queue = HostQueueOfThisThread();
    for (;;) {
        HostServiceSources(queue);
        if (HostNextMessage(msg, window, filterMin, filterMax, true)) return msg->message != WM_QUIT;
        // Idle work that reports progress sends the loop round again without waiting, so that
        // messages it caused are seen first. The wait is reached only with no message ready and no
        // idle work left.
        if (HostRunIdleWork()) continue;
        HostWaitForWork(queue, HostIdleTimeout(queue));
    }
}

BOOL PeekMessageW(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeMsg) {
    if (!msg) return FALSE;
    HostMessageQueue* queue = HostQueueOfThisThread();
    HostServiceSources(queue);
    return HostNextMessage(msg, window, filterMin, filterMax, (removeMsg & PM_REMOVE) != 0) ? TRUE : FALSE;
}

// The control characters only: printable ones depend on the keyboard layout, and come from the
// presenters' text input (HostInputHooks), each after its key.
BOOL TranslateMessage(const MSG* msg) {
    if (!msg || msg->message != WM_KEYDOWN) return FALSE;
    WCHAR ch = 0;
    WPARAM key = msg->wParam;
    // These four key codes equal their control characters (Enter 13, Backspace 8, Tab 9, Escape
    // 27), so the code is used as the character.
    if (key == VK_RETURN || key == VK_BACK || key == VK_TAB || key == VK_ESCAPE) ch = static_cast<WCHAR>(key);
    if (!ch) return FALSE;
    std::lock_guard<std::recursive_mutex> guard(hostWindowing.lock);
    HostWindow* window = HostFindWindow(msg->hwnd);
    if (!window) return FALSE;
    // The character comes right after its key, before anything queued later.
    window->queue->posted.push_front(MSG{msg->hwnd, WM_CHAR, ch, msg->lParam});
    return TRUE;
}

LRESULT DispatchMessageW(const MSG* msg) {
    if (!msg || !msg->hwnd) return 0;
    HostWindow* window = HostFindWindow(msg->hwnd);
    // A window's proc runs only on the thread that owns its queue; a message for another thread's
    // window yields 0 here.
    if (!window || window->destroying || window->queue != HostQueueOfThisThread()) return 0;
    return window->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!window) {
        HostMessageQueue* queue = HostQueueOfThisThread();
        std::lock_guard<std::recursive_mutex> guard(hostWindowing.lock);
        queue->posted.push_back(MSG{nullptr, message, wParam, lParam});
        return TRUE;
    }
    {
        std::lock_guard<std::recursive_mutex> guard(hostWindowing.lock);
        HostWindow* record = HostFindWindow(window);
        if (record) {
            if (record->destroying) return FALSE;
            record->queue->posted.push_back(MSG{window, message, wParam, lParam});
            // The own thread needs no wake-up: it is running this code, and GetMessageW looks at
            // the queue again before it waits.
            if (record->queue->thread != std::this_thread::get_id()) HostWakeQueue(record->queue);
            return TRUE;
        }
    }
    if (HostPostRemote(window, message, wParam, lParam)) return TRUE;
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
}

// For a window of another thread the caller must not hold hostWindowing.lock: that thread needs it
// to take the message, and this one would wait for ever.
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    HostWindow* record = HostFindWindow(window);
    // On its own thread a window takes messages up to the end of its WM_DESTROY.
    if (record && record->queue->thread == std::this_thread::get_id()) return record->proc(window, message, wParam, lParam);
    if (record && !record->destroying) {
        // Another thread of this process: queue it there and answer what it sends us meanwhile.
        struct Answer {
            std::mutex lock;
            std::condition_variable ready;
            bool done = false;
            LRESULT result = 0;
        };
        // Shared with the reply, which may still be unlocking the mutex on the other thread when
        // this call has already returned.
        auto answer = std::make_shared<Answer>();
        HostQueueSent(record, HostSentMessage{window, message, wParam, lParam, [answer](LRESULT result) {
                                                  std::lock_guard<std::mutex> guard(answer->lock);
                                                  answer->result = result;
                                                  answer->done = true;
                                                  answer->ready.notify_all();
                                              }});
        HostMessageQueue* own = HostQueueOfThisThread();
        std::unique_lock<std::mutex> wait(answer->lock);
        while (!answer->done) {
            // The answer's lock is let go while own sent messages run, so the reply can get in.
            // Without this dispatch two threads sending to each other would both wait for ever.
            wait.unlock();
            while (HostDispatchSent(own)) {
            }
            wait.lock();
            // The reply may have come while the lock was open, hence the second look. The wait is
            // cut to 10 ms because a message sent to this thread does not signal this condition.
            if (!answer->done) answer->ready.wait_for(wait, std::chrono::milliseconds(10));
        }
        return answer->result;
    }
    LRESULT result = 0;
    if (!record && HostSendRemote(window, message, wParam, lParam, &result)) return result;
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
}

void PostQuitMessage(int exitCode) {
    HostMessageQueue* queue = HostQueueOfThisThread();
    std::lock_guard<std::recursive_mutex> guard(hostWindowing.lock);
    queue->quit = true;
    queue->quitCode = exitCode;
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, void* timerProc) {
    std::lock_guard<std::recursive_mutex> guard(hostWindowing.lock);
    HostWindow* record = HostFindWindow(window);
    if (!record || record->destroying || record->queue->thread != std::this_thread::get_id()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // The platform's shortest period.
    elapse = std::max<UINT>(elapse, 10);
    uint32_t due = GetTickCount() + elapse;
    for (auto& timer : record->timers) {
        // Setting a known id again restarts its period and keeps its order, so its rank among
        // timers due together does not change.
        if (timer.id == id) {
            timer.elapse = elapse;
            timer.due = due;
            return id ? id : 1;
        }
    }
    // The counter also serves the windows' stacking; only the relative order counts, so gaps do no
    // harm.
    record->timers.push_back(HostTimer{id, elapse, due, hostWindowing.nextOrder++});
    return id ? id : 1;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
    std::lock_guard<std::recursive_mutex> guard(hostWindowing.lock);
    HostWindow* record = HostFindWindow(window);
    if (!record) return FALSE;
    auto& timers = record->timers;
    auto found = std::find_if(timers.begin(), timers.end(), [id](const HostTimer& t) { return t.id == id; });
    if (found == timers.end()) return FALSE;
    // A WM_TIMER is made up when asked for and not queued, so there is none left over to remove.
    timers.erase(found);
    return TRUE;
}

// ---- for the other modules ----------------------------------------------------------------------

bool HostQueueSentMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, std::function<void(LRESULT)> reply) {
    // The lock is recursive, so HostQueueSent can take it again; holding it here keeps the window
    // from going between the look-up and the queueing. On false the reply is not called.
    std::lock_guard<std::recursive_mutex> guard(hostWindowing.lock);
    HostWindow* record = HostFindWindow(window);
    if (!record || record->destroying) return false;
    HostQueueSent(record, HostSentMessage{window, message, wParam, lParam, std::move(reply)});
    return true;
}

bool HostDispatchSentMessage() { return HostDispatchSent(HostQueueOfThisThread()); }

bool HostTakeReadyMessage(MSG* msg) {
    HostMessageQueue* queue = HostQueueOfThisThread();
    HostServiceSources(queue);
    // Timers are left out, so the caller decides when they fire, through HostFireDueTimer.
    return HostNextMessage(msg, nullptr, 0, 0, true, false);
}

long HostTimeToNextTimer() { return HostTimeToNextTimer(HostQueueOfThisThread()); }
bool HostFireDueTimer() { return HostFireDueTimer(HostQueueOfThisThread()); }
