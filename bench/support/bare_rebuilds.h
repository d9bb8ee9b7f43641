// The bare side of a preview built again in another mode or for another camera: the running
// pipeline is taken down and the next one built and set playing, until its first frame is shown.
#pragma once

#include <functional>

#include "bench/support/camera_mode.h"
#include "bench/support/durations.h"

namespace bench {

// Shows `modeOf(0)`, then takes the preview down and builds it again `switches` times, in
// `modeOf(i % 2)` at the i-th; the time from each start of the switch until the new preview's
// first frame. `afterSwitch(i)` runs once the i-th has shown its frame, with that preview running.
Durations TimeBareRebuilds(const std::function<CameraMode(int)>& modeOf, int switches,
    const std::function<void(int)>& afterSwitch = {});

} // namespace bench
