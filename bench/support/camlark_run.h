// Camlark's side of a benchmark: the real main dialog on Qt's offscreen platform, run modally and
// driven by a scripted user, on virtual cameras.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "bench/support/camera_mode.h"
#include "platform/testing/scripted_user.h"
#include "platform/testing/virtual_cameras.h"
#include "shell/capture_dialog.h"

namespace bench {

using platform::testing::ScriptedUser;
using platform::testing::VirtualCamera;

// A virtual camera named `name` that delivers `mode`.
VirtualCamera CameraOf(const std::string& name, const CameraMode& mode);

// Starts the headless window framework and GStreamer, lists exactly `cameras` from now on, and
// counts the cameras' frames.
void StartCamlark(std::vector<VirtualCamera> cameras);

// Runs `script` against a new main dialog: the script queues its steps on the user (it is given
// the dialog, which has no window yet), then the dialog runs modally as the application runs it.
// Steps that could not run are reported as a note; false when there were any.
bool RunMainDialog(const std::function<void(CCaptureDialog&, ScriptedUser&)>& script);

// Queues a wait until the renderer has painted at least `frames` frames.
void WaitForPaints(ScriptedUser& user, long frames, int timeoutMs = 30000);

} // namespace bench
