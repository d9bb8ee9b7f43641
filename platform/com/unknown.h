// IUnknown, the root of every interface, and ComObject, the one reference-counted base that every
// object of the platform layer derives from.
#pragma once

#include <atomic>
#include <tuple>

#include "platform/com/guid.h"
#include "platform/com/hresult.h"

constexpr IID IID_IUnknown = { 0x00000000, 0x0000, 0x0000, { 0xC0, 0, 0, 0, 0, 0, 0, 0x46 } };

struct IUnknown {
    // Stores in *object a new reference to the interface `iid` of this object and returns S_OK, or
    // stores null and returns E_NOINTERFACE. A null `object` gives E_POINTER.
    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    // Adds one reference and returns the new count (for diagnostics only).
    virtual ULONG AddRef() = 0;
    // Drops one reference; the object is destroyed when the last one goes. Returns the new count.
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

// The interface id of interface I: every interface declares `static constexpr IID iid`.
template <class I> constexpr const IID& IidOf() {
    return I::iid;
}

// Implements IUnknown for a class exposing the interfaces `Interfaces...` (each derived from
// IUnknown). An object starts with one reference, owned by whoever created it.
template <class... Interfaces> class ComObject : public Interfaces... {
public:
    ComObject() = default;
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (iid == IID_IUnknown)
            *object = FirstInterface();
        else
            (MatchInterface<Interfaces>(iid, object) || ...);
        if (!*object)
            *object = QueryExtraInterface(iid);
        if (!*object)
            return E_NOINTERFACE;
        static_cast<IUnknown*>(FirstInterface())->AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override {
        ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    virtual ~ComObject() = default;

    // Answers interfaces that are not bases of this class (an aggregate, a member object). The
    // returned pointer must belong to this object's identity, as its reference is counted here.
    virtual void* QueryExtraInterface(REFIID) { return nullptr; }

private:
    template <class I> bool MatchInterface(REFIID iid, void** object) {
        if (!(iid == IidOf<I>()))
            return false;
        *object = static_cast<I*>(this);
        return true;
    }
    void* FirstInterface() {
        using First = std::tuple_element_t<0, std::tuple<Interfaces...>>;
        return static_cast<First*>(this);
    }

    std::atomic<ULONG> references_ { 1 };
};

// Releases *reference when it is held and sets it to null.
template <class I> void SafeRelease(I** reference) {
    if (reference && *reference) {
        (*reference)->Release();
        *reference = nullptr;
    }
}
