// Both delivery modes' parameter sets and the mode byte that says which one
// is current: what the walk, the prompts, the reader, the picker and the
// commands work on. Only the mode buttons change the mode.
#pragma once

#include <cstdint>

#include "settings/ParameterSet.h"

namespace delivery {

struct ModeSets {
    settings::ParameterSet computer;
    settings::ParameterSet web;
    int8_t isTcpOrHttp = 0;  // 1 computer mode (TCP), 0 web mode (HTTP); not saved

    settings::Mode mode() const { return isTcpOrHttp == 1 ? settings::Mode::Computer : settings::Mode::Web; }
    bool computerMode() const { return isTcpOrHttp == 1; }
    settings::ParameterSet& of(settings::Mode m) { return m == settings::Mode::Computer ? computer : web; }
    const settings::ParameterSet& of(settings::Mode m) const { return m == settings::Mode::Computer ? computer : web; }
    settings::ParameterSet& current() { return of(mode()); }
    const settings::ParameterSet& current() const { return of(mode()); }
};

}  // namespace delivery
