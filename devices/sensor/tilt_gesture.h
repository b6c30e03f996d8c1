// The gesture that switches tilt scrolling. The angle the device is held at is its rest pose: a
// hand reading the list keeps it still there, and that alone starts nothing. A deliberate tilt
// away from it does: the device held still for a while (the rest), then brought quickly to
// another angle between 20 and 70 degrees, and held still there. Laid flat for a while ends it.
#pragma once

#include <cstdint>
#include <cstdlib>

#define TILT_HOLD_MS 500   // the new angle held still this long starts it; flat this long ends it
#define TILT_REST_MS 1000  // still this long is the angle the device is held at
#define TILT_SWING_MS 500  // a deliberate tilt leaves the rest for its new angle within this
#define TILT_SWING 20      // and moves more than this many degrees
#define TILT_LOWEST 20
#define TILT_HIGHEST 70
#define TILT_STILL 3
#define TILT_FLAT 10

enum class TiltEvent { None, Start, Stop };

struct TiltGesture {
    int64_t holdMs = TILT_HOLD_MS;
    int64_t restMs = TILT_REST_MS;
    int64_t swingMs = TILT_SWING_MS;
    bool tiltOn = false;  // as far as the gesture has told the launcher
    // The readings since the device last moved: the angle they began at, and when.
    bool still = false;
    long stillAngle = 0;
    int64_t stillSince = 0;
    // The rest pose, and the last time the device was still at it.
    bool rested = false;
    long restAngle = 0;
    int64_t restLastAt = 0;
    bool flat = false;
    int64_t flatSince = 0;
};

// Flat either way up: a top edge lowered below the bottom one is not lying flat.
inline bool TiltIsFlat(long angle) { return std::labs(angle) < TILT_FLAT; }

// Times scaled from one hold (tests shorten it): the rest twice the hold, the swing as long.
inline TiltGesture TiltGestureOfHold(int64_t holdMs) {
    TiltGesture gesture;
    gesture.holdMs = holdMs;
    gesture.restMs = holdMs * TILT_REST_MS / TILT_HOLD_MS;
    gesture.swingMs = holdMs * TILT_SWING_MS / TILT_HOLD_MS;
    return gesture;
}

// One reading, in whole degrees, at a time in milliseconds; what to tell the launcher.
inline TiltEvent StepTiltGesture(TiltGesture* gesture, long angle, int64_t now) {
    if (!gesture->tiltOn) {
        if (!gesture->still || std::labs(angle - gesture->stillAngle) > TILT_STILL) {
            gesture->still = true;
            gesture->stillAngle = angle;
            gesture->stillSince = now;
            return TiltEvent::None;
        }
        int64_t held = now - gesture->stillSince;
        // A device lying flat is not held: lifted from a table to be read, it starts nothing.
        bool deliberate = gesture->rested && !TiltIsFlat(gesture->restAngle) &&
                          std::labs(gesture->stillAngle - gesture->restAngle) > TILT_SWING &&
                          gesture->stillSince - gesture->restLastAt <= gesture->swingMs &&
                          gesture->stillAngle >= TILT_LOWEST && gesture->stillAngle <= TILT_HIGHEST;
        if (deliberate && held >= gesture->holdMs) {
            *gesture = TiltGesture{.holdMs = gesture->holdMs, .restMs = gesture->restMs, .swingMs = gesture->swingMs};
            gesture->tiltOn = true;
            return TiltEvent::Start;
        }
        if (held >= gesture->restMs) {
            gesture->rested = true;
            gesture->restAngle = gesture->stillAngle;
            gesture->restLastAt = now;
        }
        return TiltEvent::None;
    }
    if (!TiltIsFlat(angle)) {
        gesture->flat = false;
    } else if (!gesture->flat) {
        gesture->flat = true;
        gesture->flatSince = now;
    } else if (now - gesture->flatSince >= gesture->holdMs) {
        // What follows needs a rest of its own first.
        *gesture = TiltGesture{.holdMs = gesture->holdMs, .restMs = gesture->restMs, .swingMs = gesture->swingMs};
        return TiltEvent::Stop;
    }
    return TiltEvent::None;
}
