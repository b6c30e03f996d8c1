// The gesture that switches tilt scrolling: the device held still, raised between 20 and 70
// degrees, for a while starts it; laid flat for as long ends it.
#pragma once

#include <cstdint>
#include <cstdlib>

#define TILT_HOLD_MS 500
#define TILT_LOWEST 20
#define TILT_HIGHEST 70
#define TILT_STILL 3
#define TILT_FLAT 10

enum class TiltEvent { None, Start, Stop };

struct TiltGesture {
    int64_t holdMs = TILT_HOLD_MS;
    bool tiltOn = false;  // as far as the gesture has told the launcher
    bool holding = false;
    long anchor = 0;      // the angle a hold began at
    int64_t heldSince = 0;
    bool flat = false;
    int64_t flatSince = 0;
};

// One reading, in whole degrees, at a time in milliseconds; what to tell the launcher.
inline TiltEvent StepTiltGesture(TiltGesture* gesture, long angle, int64_t now) {
    if (!gesture->tiltOn) {
        if (angle < TILT_LOWEST || angle > TILT_HIGHEST) {
            gesture->holding = false;
        } else if (!gesture->holding || std::labs(angle - gesture->anchor) > TILT_STILL) {
            gesture->holding = true;
            gesture->anchor = angle;
            gesture->heldSince = now;
        } else if (now - gesture->heldSince >= gesture->holdMs) {
            gesture->holding = false;
            gesture->flat = false;
            gesture->tiltOn = true;
            return TiltEvent::Start;
        }
        return TiltEvent::None;
    }
    // Flat either way up: a top edge lowered below the bottom one is not lying flat.
    if (std::labs(angle) >= TILT_FLAT) {
        gesture->flat = false;
    } else if (!gesture->flat) {
        gesture->flat = true;
        gesture->flatSince = now;
    } else if (now - gesture->flatSince >= gesture->holdMs) {
        gesture->flat = false;
        gesture->tiltOn = false;
        return TiltEvent::Stop;
    }
    return TiltEvent::None;
}
