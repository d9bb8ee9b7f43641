// The one holder of an interface reference. A ComRef owns exactly one reference and releases it
// when it goes: constructed from a pointer (or given one by `attach`) it adopts a reference the
// caller owned, such as a new object or a filled out-parameter; `Ref` adds one of its own to a
// borrowed pointer; a copy adds a reference and a move hands it over.
#pragma once

#include <cstddef>
#include <utility>

#include "platform/com/unknown.h"

template <class I> class ComRef {
public:
    ComRef() = default;
    ComRef(std::nullptr_t) { }
    // Adopts `reference`, which the caller owned.
    explicit ComRef(I* reference) : reference_(reference) { }
    ComRef(const ComRef& other) : reference_(other.reference_) {
        if (reference_)
            reference_->AddRef();
    }
    ComRef(ComRef&& other) noexcept : reference_(std::exchange(other.reference_, nullptr)) { }
    ComRef& operator=(ComRef other) noexcept {
        std::swap(reference_, other.reference_);
        return *this;
    }
    ~ComRef() { reset(); }

    // Holds a reference of its own to the borrowed `reference`.
    static ComRef Ref(I* reference) {
        if (reference)
            reference->AddRef();
        return ComRef(reference);
    }

    I* get() const { return reference_; }
    I* operator->() const { return reference_; }
    explicit operator bool() const { return reference_ != nullptr; }

    // Releases the reference held and adopts `reference`, which the caller owned.
    void attach(I* reference) {
        reset();
        reference_ = reference;
    }
    // Hands the reference to the caller, who releases it; the holder is empty after.
    I* detach() { return std::exchange(reference_, nullptr); }
    // The address an out-parameter fills with a new reference; releases the one held.
    I** receive() {
        reset();
        return &reference_;
    }
    void** receiveVoid() { return reinterpret_cast<void**>(receive()); }
    void reset() { SafeRelease(&reference_); }

private:
    I* reference_ = nullptr;
};

// A pointer that holds no reference: a back-pointer to an owner that holds a reference to this
// object, which a reference of its own would keep alive, and itself, for ever. The owner clears it
// before it lets go.
template <class T> using Unowned = T*;
