// The backends of the presenters module, each in its folder, each a table filled by name
// (internal/windowing.h, HostPresenter) and a call made once when it is chosen.
#pragma once

#include "platform/host/internal/windowing.h"

struct HostPresenterBackend {
    const char* name;  // as TARVEL_VIDEO names it
    // The table, ready to be set; its first call readies what the backend needs.
    const HostPresenter* (*table)();
};

const HostPresenter* HostHeadlessPresenter();
// The headless screen: what was asked, or the device's own. Every backend's answer until its
// display says otherwise.
HostScreenChoice HostScreenWithoutDisplay(int askedWidth, int askedHeight);
const HostPresenter* HostSdlSurfacePresenter();
const HostPresenter* HostSdlRendererPresenter();
const HostPresenter* HostX11Presenter();
// Whether the X11 presenter's last opening found the display answering with pixels it cannot draw.
bool HostX11DisplayUnsupported();
const HostPresenter* HostWaylandPresenter();
// The first display that answers: Wayland, then X11 (auto).
const HostPresenter* HostAutoPresenter();
