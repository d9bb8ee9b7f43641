// COM run-time services: per-thread initialisation, object creation over the class table, and the
// task allocator for memory that crosses the platform boundary.
#pragma once

#include "platform/com/unknown.h"

constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
constexpr DWORD COINIT_MULTITHREADED = 0x0;

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;

// Initialises COM on the calling thread in the single-threaded model. S_OK the first time on a
// thread, S_FALSE when the thread is initialised already (each call must be matched by
// CoUninitialize), RPC_E_CHANGED_MODE when the thread was initialised multithreaded.
HRESULT CoInitialize(void* reserved);
// As CoInitialize with an explicit model: S_OK, S_FALSE for the same model again,
// RPC_E_CHANGED_MODE for the other model.
HRESULT CoInitializeEx(void* reserved, DWORD model);
// Undoes one successful CoInitialize or CoInitializeEx of this thread. Extra calls do nothing.
void CoUninitialize();
// True while the calling thread is initialised (for the platform's own checks and for tests).
bool CoIsInitialized();

// Creates an object of class `clsid` and stores its interface `iid` in *object. The class must be
// registered for one of the contexts in `context`, else REGDB_E_CLASSNOTREG; a non-null `outer`
// gives CLASS_E_NOAGGREGATION; an interface the object lacks gives E_NOINTERFACE. *object is null
// on every failure. A null `object` gives E_POINTER.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);

// Memory for format blocks and strings handed across the boundary. CoTaskMemFree(null) is allowed.
void* CoTaskMemAlloc(size_t bytes);
void CoTaskMemFree(void* block);
