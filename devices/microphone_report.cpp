// The line Device › Properties adds after the camera's: the microphone a take of the shown camera
// records, with its format, or that it records no sound.
#include "devices/device_report.h"
#include "devices/microphone_choice.h"
#include "platform/media/audio_capture.h"
#include "platform/media/stream_config.h"
#include "shell/capture_dialog.h"

namespace {

// "48000 Hz, 2 channels" from the microphone's stream configuration; empty when it tells none.
CString SoundFormatText(IMoniker* microphone) {
    ComRef<IBaseFilter> filter;
    ComRef<IAMStreamConfig> config;
    MediaTypeGuard type;
    if (microphone->BindToObject(nullptr, nullptr, IID_IBaseFilter, filter.receiveVoid()) != S_OK
        || filter->QueryInterface(IID_IAMStreamConfig, config.receiveVoid()) != S_OK
        || config->GetFormat(type.receive()) != S_OK || !(type->formattype == FORMAT_WaveFormatEx)
        || !type->pbFormat || type->cbFormat < sizeof(WAVEFORMATEX))
        return {};
    const auto* wave = reinterpret_cast<const WAVEFORMATEX*>(type->pbFormat);
    CString text;
    text.Format(u"%u Hz, %u ", unsigned(wave->nSamplesPerSec), unsigned(wave->nChannels));
    return text + (wave->nChannels == 1 ? u"channel" : u"channels");
}

} // namespace

CString CCaptureDialog::SoundReportText() {
    std::vector<CListedMicrophone> microphones = ListMicrophones();
    const CMicrophoneChoice chosen = ChooseMicrophone(microphones, m_cameraKey, m_cameraPath);
    if (!chosen.listed)
        return u"\nSound: no sound";
    const CListedMicrophone& mic = microphones[*chosen.listed];
    const CString format = SoundFormatText(mic.moniker.get());
    return u"\nSound: " + mic.name + (format.IsEmpty() ? CString() : u"\nSound Format: " + format);
}
