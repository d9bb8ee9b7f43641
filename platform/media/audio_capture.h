// What the capture framework offers for sound: the device category of microphones, the media type
// of their PCM samples and its format block, and the filter's word on a microphone that stopped
// during a take.
#pragma once

#include "platform/com/unknown.h"
#include "platform/com/variant.h"
#include "platform/media/media_types.h"

// The device category of audio-input devices (microphones).
inline constexpr CLSID CLSID_AudioInputDeviceCategory
    = { 0x33D9A762, 0x90C8, 0x11D0, { 0xBD, 0x43, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86 } };
inline constexpr GUID MEDIATYPE_Audio
    = { 0x73647561, 0x0000, 0x0010, { 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71 } };
inline constexpr GUID MEDIASUBTYPE_PCM
    = { 0x00000001, 0x0000, 0x0010, { 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71 } };
inline constexpr GUID FORMAT_WaveFormatEx
    = { 0x05589F81, 0xC356, 0x11CE, { 0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A } };

constexpr WORD WAVE_FORMAT_PCM = 1;

#pragma pack(push, 2)
struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18);

// Camlark's own: why and when a microphone stopped during a take.
inline constexpr IID IID_IAMSoundLoss
    = { 0x2C7F0E93, 0x8A14, 0x4D6B, { 0x9E, 0x27, 0x51, 0xB3, 0x0C, 0x6A, 0xD8, 0x4F } };

struct IAMSoundLoss : IUnknown {
    static constexpr const IID& iid = IID_IAMSoundLoss;
    // S_OK when the microphone stopped delivering during the last run: *at is how far into the
    // run, in 100-nanosecond units, and *reason (a new BSTR that SysFreeString frees) what the
    // sound server or Linux said. S_FALSE when it did not stop; the take's sound then is whole.
    virtual HRESULT GetLoss(LONGLONG* at, BSTR* reason) = 0;
};

// Camlark's own: how loud a microphone is, for a level meter.
inline constexpr IID IID_IAMSoundLevel
    = { 0x5D21A6F4, 0x0B3E, 0x4C85, { 0x8F, 0x72, 0x16, 0xE9, 0x4A, 0xC0, 0x3B, 0x97 } };

struct IAMSoundLevel : IUnknown {
    static constexpr const IID& iid = IID_IAMSoundLevel;
    // Starts hearing the microphone on its own, outside any graph; E_UNEXPECTED for a filter in
    // a graph, E_FAIL when the microphone does not start.
    virtual HRESULT Listen() = 0;
    // The loudest sample since the last call, in percent of full scale.
    virtual HRESULT GetLevel(LONG* percent) = 0;
};
