// Holds an interface reference that a command needs only while it runs, and releases it at the end
// of the scope. Fields of the dialog are released explicitly instead.
#pragma once

#include "platform/com/unknown.h"

template <class I> class ScopedRelease {
public:
    explicit ScopedRelease(I* reference = nullptr) : reference_(reference) { }
    ~ScopedRelease() { SafeRelease(&reference_); }
    ScopedRelease(const ScopedRelease&) = delete;
    ScopedRelease& operator=(const ScopedRelease&) = delete;

    I* get() const { return reference_; }
    I* operator->() const { return reference_; }
    explicit operator bool() const { return reference_ != nullptr; }
    // The address to receive a new reference into; releases the one held.
    I** receive() {
        SafeRelease(&reference_);
        return &reference_;
    }
    void** receiveVoid() { return reinterpret_cast<void**>(receive()); }
    void reset() { SafeRelease(&reference_); }

private:
    I* reference_;
};
