// The take's sound: Capture › Start adds the camera's microphone to the recording branch, as a
// second input of the multiplexer, and Capture › Stop tells when it stopped during the take.
#include "devices/microphone_choice.h"
#include "platform/com/com.h"
#include "platform/com/error_reason.h"
#include "platform/media/audio_capture.h"
#include "recording/recording_texts.h"
#include "shell/capture_dialog.h"

// Returns true when the Start goes on, with sound or without. It returns false only when the user
// answers No to recording without the microphone.
bool CCaptureDialog::AddSoundToTake() {
    std::vector<CListedMicrophone> microphones = ListMicrophones();
    const CMicrophoneChoice chosen = ChooseMicrophone(microphones, m_cameraKey, m_cameraPath);
    // A chosen microphone that is not connected is reported by name, before any listed one is
    // tried.
    if (!chosen.missing.IsEmpty())
        return AskToRecordWithoutSound(chosen.missing, kMicrophoneMissingReason);
    // With no listed microphone to use, the take goes on without sound and without a question.
    if (!chosen.listed)
        return true;
    const CListedMicrophone& mic = microphones[*chosen.listed];
    IBaseFilter* filter = nullptr;
    HRESULT result = mic.moniker->BindToObject(
        nullptr, nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&filter));
    if (result != S_OK)
        return AskToRecordWithoutSound(mic.name, ErrorReasonOf(mic.moniker.get()));
    // The graph gets the reference that BindToObject put in `filter`. If the graph refuses it, it
    // is released here; otherwise m_soundFilter holds it until RemoveSoundFromTake.
    result = m_graph->AddFilter(filter, kSoundFilterName);
    if (result != S_OK) {
        filter->Release();
        return AskToRecordWithoutSound(mic.name, CString());
    }
    m_soundFilter = filter;
    m_soundName = mic.name;
    // Routes the microphone's capture pin into the multiplexer. On failure the filter already
    // added is taken back out before the user is asked.
    result = m_captureBuilder->RenderStream(
        &PIN_CATEGORY_CAPTURE, nullptr, m_soundFilter, nullptr, m_muxFilter);
    if (result != S_OK) {
        RemoveSoundFromTake();
        return AskToRecordWithoutSound(mic.name, CString());
    }
    return true;
}

bool CCaptureDialog::AskToRecordWithoutSound(const CString& microphone, const CString& reason) {
    return MessageBox(
               MicrophoneOpenFailureText(microphone, reason), nullptr, MB_YESNO | MB_ICONWARNING)
        == IDYES;
}

void CCaptureDialog::RemoveSoundFromTake() {
    // The filter is removed from the graph only when both the graph and the filter are there; the
    // release then follows in either case.
    if (m_graph && m_soundFilter)
        m_graph->RemoveFilter(m_soundFilter);
    SafeRelease(&m_soundFilter);
}

void CCaptureDialog::TellSoundLoss() {
    ComRef<IAMSoundLoss> loss;
    // A filter without IAMSoundLoss, or no sound filter at all, leaves nothing to tell.
    if (!m_soundFilter
        || m_soundFilter->QueryInterface(IID_IAMSoundLoss, loss.receiveVoid()) != S_OK)
        return;
    LONGLONG at = 0;
    BSTR reason = nullptr;
    if (loss->GetLoss(&at, &reason) == S_OK)
        ShowError(SoundStoppedText(m_soundName, at, reason ? CString(reason) : CString()));
    // `reason` is freed whether or not GetLoss succeeded; SysFreeString does nothing with a null
    // BSTR.
    SysFreeString(reason);
}
