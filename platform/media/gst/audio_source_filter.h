// The filter of one microphone: its source, a queue and, where its format needs them, a converter
// and a resampler. Its one output is a capture output of 16-bit PCM in the microphone's rate and
// channels (at most two). A microphone that stops during a take ends neither it nor the picture:
// the take's sound is made whole with silence up to its end.
#pragma once

#include <atomic>
#include <string>

#include "platform/com/error_reason.h"
#include "platform/media/audio_capture.h"
#include "platform/media/gst/filter.h"
#include "platform/media/gst/filter_roles.h"
#include "platform/media/gst/media_object.h"
#include "platform/media/gst/sound_source_role.h"
#include "platform/media/microphone_list.h"
#include "platform/media/stream_config.h"

namespace platform::media::gst {

class AudioSourceFilter final : public MediaObject<GstFilter, IAMStreamConfig, IAMSoundLoss,
                                    IAMSoundLevel, IErrorReason, ICameraOutputs, ISoundSource> {
public:
    // A filter of `mic`, or null when its elements cannot be made.
    static AudioSourceFilter* Create(const MicrophoneDescription& mic);
    // Whether `mic` can be opened now; when not, why, in the words of the sound server or Linux.
    static bool TryOpen(const MicrophoneDescription& mic, std::string* reason);

    // For the test seam: makes the live filter of microphone `identity` fail as an unplugged one
    // does: its source posts an error saying `reason` and delivers nothing more. False when no
    // filter of that microphone is alive.
    static bool FailLiveMicrophone(const std::string& identity, const std::string& reason);

    GstElement* Element() const override { return bin_.get(); }
    HRESULT PrepareToRun() override;

    CapsHandle OutputCaps() const;
    GstPad* Output() override { return output_; }

    // ICameraOutputs: the one output is a capture output.
    void RemoveOutput(GstPad*) override { }
    bool EndCaptureOutputs() override;
    void ResumeOutputs() override;
    bool InCaptureOutput(const GstElement*) const override { return false; }

    void Lost(const std::string& reason) override;
    HRESULT GetLoss(LONGLONG* at, BSTR* reason) override;

    HRESULT Listen() override;
    HRESULT GetLevel(LONG* percent) override;

    // The one format it records in.
    HRESULT SetFormat(AM_MEDIA_TYPE* type) override;
    HRESULT GetFormat(AM_MEDIA_TYPE** type) override;
    HRESULT GetNumberOfCapabilities(int* count, int* size) override;
    HRESULT GetStreamCaps(int index, AM_MEDIA_TYPE** type, BYTE* caps) override;

    HRESULT GetErrorReason(HRESULT* result, BSTR* reason) override;

private:
    explicit AudioSourceFilter(const MicrophoneDescription& mic) : mic_(mic) { }
    ~AudioSourceFilter() override;
    bool Build();
    static GstPadProbeReturn OnOutput(GstPad* pad, GstPadProbeInfo* info, gpointer self);
    void PadWithSilence();
    void KeepPeak(GstBuffer* samples);
    GstClockTime RunningTime() const;
    static GstPadProbeReturn FailOnNextBuffer(GstPad* pad, GstPadProbeInfo* info, gpointer self);

    MicrophoneDescription mic_;
    ElementHandle bin_;
    GstPad* output_ = nullptr; // the bin's ghost pad; the bin owns it
    std::atomic<bool> ended_ { false };
    // Where the sound of this run has reached, in running time; written by the streaming thread.
    std::atomic<GstClockTime> soundEnd_ { 0 };
    // The loudest sample since the level was last read.
    std::atomic<int> peak_ { 0 };
    // The pipeline of its own that Listen runs it in.
    ElementHandle listening_;
    bool lost_ = false;
    LONGLONG lostAt_ = 0;
    std::string lossReason_;
    std::string failure_; // set once the test seam made the microphone fail
    std::atomic<bool> failureTold_ { false };
    ErrorReason lastError_;
};

} // namespace platform::media::gst
