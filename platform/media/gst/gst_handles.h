// Owning handles for GStreamer references. Each handle owns exactly one reference and drops it when
// it goes; `Adopt` takes over a reference the caller already owns (a "transfer full" result), `Ref`
// adds one of its own to a borrowed pointer.
#pragma once

// The platform's TRUE and FALSE must be declared before GLib defines its macros of those names.
#include "platform/com/types.h"

#include <gst/gst.h>

#include <utility>

namespace platform::media::gst {

template <class T, void (*Unref)(T*), T* (*AddRef)(T*)> class Handle {
public:
    Handle() = default;
    Handle(const Handle& other) : object_(other.object_ ? AddRef(other.object_) : nullptr) { }
    Handle(Handle&& other) noexcept : object_(std::exchange(other.object_, nullptr)) { }
    Handle& operator=(Handle other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~Handle() { Reset(); }

    // Takes over a reference that the caller owns.
    static Handle Adopt(T* object) {
        Handle handle;
        handle.object_ = object;
        return handle;
    }
    // Adds a reference of its own to a borrowed object.
    static Handle Ref(T* object) {
        Handle handle;
        handle.object_ = object ? AddRef(object) : nullptr;
        return handle;
    }

    T* get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    // Gives the reference away to a "transfer full" callee.
    T* Release() { return std::exchange(object_, nullptr); }
    void Reset() {
        if (object_)
            Unref(std::exchange(object_, nullptr));
    }

private:
    T* object_ = nullptr;
};

namespace detail {
template <class T> void UnrefObject(T* object) {
    gst_object_unref(object);
}
template <class T> T* RefObject(T* object) {
    return static_cast<T*>(gst_object_ref(object));
}
inline void UnrefCaps(GstCaps* caps) {
    gst_caps_unref(caps);
}
inline GstCaps* RefCaps(GstCaps* caps) {
    return gst_caps_ref(caps);
}
inline void UnrefBuffer(GstBuffer* buffer) {
    gst_buffer_unref(buffer);
}
inline GstBuffer* RefBuffer(GstBuffer* buffer) {
    return gst_buffer_ref(buffer);
}
inline void UnrefSample(GstSample* sample) {
    gst_sample_unref(sample);
}
inline GstSample* RefSample(GstSample* sample) {
    return gst_sample_ref(sample);
}
} // namespace detail

using ElementHandle
    = Handle<GstElement, detail::UnrefObject<GstElement>, detail::RefObject<GstElement>>;
using PadHandle = Handle<GstPad, detail::UnrefObject<GstPad>, detail::RefObject<GstPad>>;
using BusHandle = Handle<GstBus, detail::UnrefObject<GstBus>, detail::RefObject<GstBus>>;
using ClockHandle = Handle<GstClock, detail::UnrefObject<GstClock>, detail::RefObject<GstClock>>;
using CapsHandle = Handle<GstCaps, detail::UnrefCaps, detail::RefCaps>;
using BufferHandle = Handle<GstBuffer, detail::UnrefBuffer, detail::RefBuffer>;
using SampleHandle = Handle<GstSample, detail::UnrefSample, detail::RefSample>;

// A new element of `factory` whose floating reference is sunk into the handle, or an empty handle
// when the factory is missing.
inline ElementHandle MakeElement(const char* factory, const char* name = nullptr) {
    GstElement* element = gst_element_factory_make(factory, name);
    if (!element)
        return {};
    return ElementHandle::Adopt(static_cast<GstElement*>(gst_object_ref_sink(element)));
}

// A mapped buffer, unmapped when the view goes.
class MappedBuffer {
public:
    explicit MappedBuffer(GstBuffer* buffer) : buffer_(buffer) {
        mapped_ = buffer_ && gst_buffer_map(buffer_, &info_, GST_MAP_READ);
    }
    MappedBuffer(const MappedBuffer&) = delete;
    MappedBuffer& operator=(const MappedBuffer&) = delete;
    ~MappedBuffer() {
        if (mapped_)
            gst_buffer_unmap(buffer_, &info_);
    }
    bool ok() const { return mapped_; }
    const uint8_t* data() const { return info_.data; }
    size_t size() const { return info_.size; }

private:
    GstBuffer* buffer_;
    GstMapInfo info_ {};
    bool mapped_ = false;
};

} // namespace platform::media::gst
