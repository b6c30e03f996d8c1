// The choice of presenter: a new backend is one folder and one line of this table.
#include <cstddef>

#include "platform/host/internal/presenters.h"
#include "platform/host/presenters/presenters.h"

namespace {

// HostPresenterNames lists the names in this order; table is a function, called only once its
// entry is chosen.
const HostPresenterBackend BACKENDS[] = {
    {.name = "auto", .table = HostAutoPresenter},
    {.name = "headless", .table = HostHeadlessPresenter},
    {.name = "x11", .table = HostX11Presenter},
    {.name = "wayland", .table = HostWaylandPresenter},
    {.name = "sdl", .table = HostSdlSurfacePresenter},
    {.name = "sdl-renderer", .table = HostSdlRendererPresenter},
};

}  // namespace

// The match is exact and case-sensitive; an unknown name returns false and leaves the current
// presenter as it was.
bool HostChoosePresenter(const std::string& name) {
    for (const HostPresenterBackend& backend : BACKENDS) {
        if (name != backend.name) continue;
        HostSetPresenter(backend.table());
        return true;
    }
    return false;
}

std::string HostPresenterNames() {
    std::string names;
    size_t count = sizeof BACKENDS / sizeof BACKENDS[0];
    for (size_t i = 0; i < count; ++i) {
        // The last name is joined with " or ", the ones before it with commas: a, b and c would
        // give "a, b or c".
        if (i) names += i + 1 == count ? " or " : ", ";
        names += BACKENDS[i].name;
    }
    return names;
}
