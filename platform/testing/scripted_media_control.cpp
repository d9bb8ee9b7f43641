/*
 * Answers IMediaControl calls from the scripted queues and the fixed stop result, and counts each
 * call. Next hands out each queued result once and then S_OK.
 */
#include "platform/testing/scripted_media_control.h"

namespace platform::testing {

namespace {

HRESULT Next(std::deque<HRESULT>& results) {
    if (results.empty())
        return S_OK;
    HRESULT result = results.front();
    results.pop_front();
    return result;
}

} // namespace

HRESULT ScriptedMediaControl::Run() {
    ++runCalls;
    return Next(runResults);
}

HRESULT ScriptedMediaControl::Stop() {
    ++stopCalls;
    return stopResult;
}

HRESULT ScriptedMediaControl::GetState(LONG timeoutMs, OAFilterState* state) {
    ++stateCalls;
    lastTimeoutMs = timeoutMs;
    // A non-null state is always set to running, whatever result is queued.
    if (state)
        *state = State_Running;
    return Next(stateResults);
}

} // namespace platform::testing
