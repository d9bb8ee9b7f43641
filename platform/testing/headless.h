// Starts the window framework for a test process: Qt's offscreen platform (unless
// QT_QPA_PLATFORM says otherwise), the application name "Camlark", and GStreamer.
#pragma once

#include "platform/testing/seam_only.h"

namespace platform::testing {

// Idempotent; call before any window or media object is made.
void StartHeadlessApplication();

// Handles pending events for up to `ms` milliseconds (timers, queued frames, paints).
void ProcessEvents(int ms);

} // namespace platform::testing
