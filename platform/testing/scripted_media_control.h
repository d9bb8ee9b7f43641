// A scripted IMediaControl: answers Run and GetState from queues and counts the calls.
#pragma once

#include "platform/testing/seam_only.h"

#include <deque>

#include "platform/media/filters.h"

namespace platform::testing {

class ScriptedMediaControl : public ComObject<IMediaControl> {
public:
    // Results of successive Run calls; when the queue is empty, S_OK.
    std::deque<HRESULT> runResults;
    // Results of successive GetState calls; when the queue is empty, S_OK.
    std::deque<HRESULT> stateResults;
    HRESULT stopResult = S_OK;

    int runCalls = 0;
    int stateCalls = 0;
    int stopCalls = 0;
    LONG lastTimeoutMs = 0;

    HRESULT Run() override;
    HRESULT Stop() override;
    HRESULT GetState(LONG timeoutMs, OAFilterState* state) override;
};

} // namespace platform::testing
