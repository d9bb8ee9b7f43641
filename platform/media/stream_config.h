// The modes of a camera's output: how many it offers, each as a media type with its limits, and
// the one it delivers. Reached through the device filter's QueryInterface.
#pragma once

#include "platform/com/unknown.h"
#include "platform/com/variant.h"
#include "platform/media/media_types.h"

inline constexpr IID IID_IAMStreamConfig
    = { 0xC6E13340, 0x30AC, 0x11D0, { 0xA1, 0x8C, 0x00, 0xA0, 0xC9, 0x11, 0x89, 0x56 } };

constexpr HRESULT VFW_E_INVALIDMEDIATYPE = MakeHresult(0x80040200);
constexpr HRESULT VFW_E_NOT_STOPPED = MakeHresult(0x80040224);

struct SIZE {
    LONG cx;
    LONG cy;
};

// What one mode allows: the sizes and the times per frame (100 ns units) it takes. A mode of one
// size and one rate has the same smallest and largest values.
struct VIDEO_STREAM_CONFIG_CAPS {
    GUID guid; // FORMAT_VideoInfo
    ULONG VideoStandard;
    SIZE InputSize;
    SIZE MinCroppingSize;
    SIZE MaxCroppingSize;
    int CropGranularityX;
    int CropGranularityY;
    int CropAlignX;
    int CropAlignY;
    SIZE MinOutputSize;
    SIZE MaxOutputSize;
    int OutputGranularityX;
    int OutputGranularityY;
    int StretchTapsX;
    int StretchTapsY;
    int ShrinkTapsX;
    int ShrinkTapsY;
    LONGLONG MinFrameInterval;
    LONGLONG MaxFrameInterval;
    LONG MinBitsPerSecond;
    LONG MaxBitsPerSecond;
};

struct IAMStreamConfig : IUnknown {
    static constexpr const IID& iid = IID_IAMStreamConfig;
    // Chooses the mode `type` describes (format, size and time per frame, as GetStreamCaps gives
    // them) for the next time the camera's graph is built. The graph must be stopped
    // (VFW_E_NOT_STOPPED); a type no mode matches gives VFW_E_INVALIDMEDIATYPE; a mode the driver
    // refuses gives E_FAIL, keeps the mode it had and tells why through its IErrorReason.
    virtual HRESULT SetFormat(AM_MEDIA_TYPE* type) = 0;
    // The mode delivered now, as a new media type (DeleteMediaType frees it).
    virtual HRESULT GetFormat(AM_MEDIA_TYPE** type) = 0;
    // How many modes there are, and the size of the block GetStreamCaps fills.
    virtual HRESULT GetNumberOfCapabilities(int* count, int* size) = 0;
    // Mode `index` as a new media type (DeleteMediaType frees it) and its limits in `caps`, a
    // VIDEO_STREAM_CONFIG_CAPS. E_INVALIDARG for an index past the last, S_FALSE for none.
    virtual HRESULT GetStreamCaps(int index, AM_MEDIA_TYPE** type, BYTE* caps) = 0;
};

// Frees a media type a stream configuration handed out: its format block and the record.
void DeleteMediaType(AM_MEDIA_TYPE* type);

// Holds a media type a stream configuration handed out, and deletes it, format block and record,
// through the task allocator when it goes.
class MediaTypeGuard {
public:
    MediaTypeGuard() = default;
    MediaTypeGuard(const MediaTypeGuard&) = delete;
    MediaTypeGuard& operator=(const MediaTypeGuard&) = delete;
    ~MediaTypeGuard() { DeleteMediaType(type_); }

    AM_MEDIA_TYPE* get() const { return type_; }
    AM_MEDIA_TYPE* operator->() const { return type_; }
    explicit operator bool() const { return type_ != nullptr; }
    // The address GetFormat or GetStreamCaps fills; deletes the type held.
    AM_MEDIA_TYPE** receive() {
        DeleteMediaType(type_);
        type_ = nullptr;
        return &type_;
    }

private:
    AM_MEDIA_TYPE* type_ = nullptr;
};
