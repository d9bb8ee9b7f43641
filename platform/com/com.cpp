/*
 * Keeps a per-thread count of open initialisations and their threading model; CoInitializeEx opens
 * or nests one, CoUninitialize closes one, and the task allocator wraps malloc and free.
 */
#include "platform/com/com.h"

#include <cstdlib>

#include "platform/com/class_table.h"
#include "platform/com/fault_point.h"

namespace {

// The apartment state of one thread: how many initialisations are open, and in which model.
struct ThreadApartment {
    int openCount = 0;
    DWORD model = COINIT_APARTMENTTHREADED;
};

thread_local ThreadApartment apartment;

} // namespace

HRESULT CoInitialize(void* reserved) {
    return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED);
}

HRESULT CoInitializeEx(void*, DWORD model) {
    if (auto injected = platform::InjectedResult("CoInitialize"))
        return *injected;
    if (apartment.openCount > 0) {
        // Example: apartment-threaded twice gives S_OK then S_FALSE with count 2; a multithreaded
        // call in between fails and leaves the count as it is.
        if (apartment.model != model)
            return RPC_E_CHANGED_MODE;
        ++apartment.openCount;
        return S_FALSE;
    }
    apartment.openCount = 1;
    // The model comes from the first call only; nested calls must match it.
    apartment.model = model;
    return S_OK;
}

void CoUninitialize() {
    platform::RecordCall("CoUninitialize");
    if (apartment.openCount > 0)
        --apartment.openCount;
}

bool CoIsInitialized() {
    return apartment.openCount > 0;
}

void* CoTaskMemAlloc(size_t bytes) {
    // A zero-byte request asks for one byte, so a successful allocation is never the null that
    // malloc(0) may return.
    return std::malloc(bytes == 0 ? 1 : bytes);
}

void CoTaskMemFree(void* block) {
    std::free(block);
}
