/*
 * Builds one microphone's capture bin and exposes it through the ghost pad `capture`: source,
 * leaky queue, an optional converter and resampler, then a capsfilter fixing 16-bit PCM. A probe
 * on that pad records the loudest sample and where the sound has reached. The stream-config
 * interfaces offer and accept only the microphone's one PCM format. Listen can run the bin in a
 * pipeline of its own so the level meter works outside a take. When a take ends after the
 * microphone was lost, EndCaptureOutputs fills the gap with silence before pushing its own end of
 * stream, while the source's earlier end of stream is held back. A process-wide list of live
 * filters lets the test seam make one fail on its next buffer.
 */
#include "platform/media/gst/audio_source_filter.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/com/com.h"
#include "platform/com/utf8.h"
#include "platform/media/gst/microphones.h"

namespace platform::media::gst {
namespace {

// The queue's only limit, because Build sets its buffer and byte limits to zero; once more than
// two seconds are queued, the oldest buffers are dropped.
constexpr guint64 kQueueTime = 2 * GST_SECOND;
// How long TryOpen waits for an asynchronous pause; a pause still pending after it is not counted
// as a failure.
constexpr GstClockTime kOpenTimeout = 3 * GST_SECOND;

// The one format the filter outputs; Build uses it for the capsfilter, NeedsConversion compares
// the source's offer against it, and OutputCaps returns it.
CapsHandle PcmCaps(const MicrophoneDescription& mic) {
    return CapsHandle::Adopt(gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE",
        "layout", G_TYPE_STRING, "interleaved", "rate", G_TYPE_INT, mic.rate, "channels",
        G_TYPE_INT, mic.channels, nullptr));
}

ElementHandle CapsFilter(const MicrophoneDescription& mic) {
    ElementHandle filter = MakeElement("capsfilter");
    if (filter)
        g_object_set(filter.get(), "caps", PcmCaps(mic).get(), nullptr);
    return filter;
}

// The first error on `bus`, in the words of the element that failed.
std::string FirstError(GstBus* bus) {
    // Only error messages are taken; messages of other types ahead of the first error are
    // discarded from the bus.
    GstMessage* message = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR);
    if (!message)
        return "it did not start";
    GError* error = nullptr;
    gchar* debug = nullptr;
    gst_message_parse_error(message, &error, &debug);
    std::string reason = error ? error->message : "it did not start";
    if (error)
        g_error_free(error);
    g_free(debug);
    gst_message_unref(message);
    return reason;
}

// The samples a virtual microphone makes are already the recording's; a device's are converted
// only when its format differs.
bool NeedsConversion(const MicrophoneDescription& mic, GstElement* source) {
    if (mic.kind == MicrophoneDescription::Kind::Virtual)
        return false;
    PadHandle pad = PadHandle::Adopt(gst_element_get_static_pad(source, "src"));
    CapsHandle offered = CapsHandle::Adopt(pad ? gst_pad_query_caps(pad.get(), nullptr) : nullptr);
    // A failed caps query also counts as needing conversion; for example, a 48000 Hz stereo
    // microphone whose source offers only 44100 Hz is not a subset, so a converter and resampler
    // are added.
    return !offered || !gst_caps_is_subset(PcmCaps(mic).get(), offered.get());
}

// For 2 channels at 48000 Hz: block align 4 bytes, 192000 bytes per second.
WAVEFORMATEX WaveFormatOf(const MicrophoneDescription& mic) {
    WAVEFORMATEX wave {};
    wave.wFormatTag = WAVE_FORMAT_PCM;
    wave.nChannels = WORD(mic.channels);
    wave.nSamplesPerSec = DWORD(mic.rate);
    wave.wBitsPerSample = 16;
    wave.nBlockAlign = WORD(mic.channels * 2);
    wave.nAvgBytesPerSec = wave.nSamplesPerSec * wave.nBlockAlign;
    return wave;
}

// The caller owns the result; the format block hangs from `pbFormat`, and both blocks come from
// the task allocator, so on a partial failure both are freed and null is returned.
AM_MEDIA_TYPE* NewMediaType(const MicrophoneDescription& mic) {
    auto* type = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    auto* wave = static_cast<WAVEFORMATEX*>(CoTaskMemAlloc(sizeof(WAVEFORMATEX)));
    if (!type || !wave) {
        CoTaskMemFree(type);
        CoTaskMemFree(wave);
        return nullptr;
    }
    *wave = WaveFormatOf(mic);
    *type = AM_MEDIA_TYPE {};
    type->majortype = MEDIATYPE_Audio;
    type->subtype = MEDIASUBTYPE_PCM;
    type->bFixedSizeSamples = TRUE;
    type->lSampleSize = wave->nBlockAlign;
    type->formattype = FORMAT_WaveFormatEx;
    type->cbFormat = sizeof(WAVEFORMATEX);
    type->pbFormat = reinterpret_cast<BYTE*>(wave);
    return type;
}

// The filters alive now, for the test seam's microphone failures.
std::mutex liveLock;
// A function-local static, read and written only while `liveLock` is held.
std::vector<AudioSourceFilter*>& LiveFilters() {
    static std::vector<AudioSourceFilter*> filters;
    return filters;
}

} // namespace

// Only a filter whose bin was fully built joins the live list; otherwise its reference is released
// and null is returned.
AudioSourceFilter* AudioSourceFilter::Create(const MicrophoneDescription& mic) {
    auto* filter = new AudioSourceFilter(mic);
    if (!filter->Build()) {
        filter->Release();
        return nullptr;
    }
    std::lock_guard guard(liveLock);
    LiveFilters().push_back(filter);
    return filter;
}

// Only the first live filter of `identity` not already failed is chosen; the source is looked up
// in the bin by the name "microphone", and without it `failure_` is still set and true is
// returned.
bool AudioSourceFilter::FailLiveMicrophone(const std::string& identity, const std::string& reason) {
    std::lock_guard guard(liveLock);
    for (AudioSourceFilter* filter : LiveFilters()) {
        if (filter->mic_.identity != identity || !filter->failure_.empty())
            continue;
        filter->failure_ = reason;
        ElementHandle source
            = ElementHandle::Adopt(gst_bin_get_by_name(GST_BIN(filter->bin_.get()), "microphone"));
        PadHandle output = source
            ? PadHandle::Adopt(gst_element_get_static_pad(source.get(), "src"))
            : PadHandle();
        if (output)
            gst_pad_add_probe(
                output.get(), GST_PAD_PROBE_TYPE_BUFFER, FailOnNextBuffer, filter, nullptr);
        return true;
    }
    return false;
}

// Runs on the microphone's streaming thread: the first buffer after the failure tells it on the
// bus, as a sound server does; no buffer passes any more.
GstPadProbeReturn AudioSourceFilter::FailOnNextBuffer(
    GstPad* pad, GstPadProbeInfo*, gpointer self) {
    auto* filter = static_cast<AudioSourceFilter*>(self);
    // The exchange posts the error only once, even though this probe sees every later buffer.
    if (!filter->failureTold_.exchange(true)) {
        GstElement* source = GST_ELEMENT(gst_pad_get_parent(pad));
        GError* error = g_error_new_literal(
            GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_READ, filter->failure_.c_str());
        gst_element_post_message(
            source, gst_message_new_error(GST_OBJECT(source), error, "failed by the test seam"));
        g_error_free(error);
        // gst_pad_get_parent returned a reference, dropped here.
        gst_object_unref(source);
    }
    // Every buffer from now on is dropped, the first one included.
    return GST_PAD_PROBE_DROP;
}

bool AudioSourceFilter::TryOpen(const MicrophoneDescription& mic, std::string* reason) {
    // A failure preset on the description wins before any element is made.
    if (!mic.openFailure.empty()) {
        *reason = mic.openFailure;
        return false;
    }
    ElementHandle source = MakeMicrophoneSource(mic);
    ElementHandle sink = MakeElement("fakesink");
    ElementHandle pipeline = MakeElement("pipeline");
    if (!source || !sink || !pipeline) {
        *reason = "the sound server no longer offers it";
        return false;
    }
    // The bin takes ownership of what it adds, so extra references keep the handles valid.
    gst_bin_add_many(GST_BIN(pipeline.get()), GST_ELEMENT(gst_object_ref(source.get())),
        GST_ELEMENT(gst_object_ref(sink.get())), nullptr);
    gst_element_link(source.get(), sink.get());
    GstStateChangeReturn change = gst_element_set_state(pipeline.get(), GST_STATE_PAUSED);
    if (change == GST_STATE_CHANGE_ASYNC)
        change = gst_element_get_state(pipeline.get(), nullptr, nullptr, kOpenTimeout);
    // Both success and a still-pending asynchronous change count as opened.
    bool opened = change != GST_STATE_CHANGE_FAILURE;
    if (!opened) {
        BusHandle bus = BusHandle::Adopt(gst_element_get_bus(pipeline.get()));
        *reason = FirstError(bus.get());
    }
    // The throwaway pipeline always returns to NULL, so the device is not held after the check.
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    return opened;
}

bool AudioSourceFilter::Build() {
    bin_ = MakeElement("bin");
    ElementHandle source = MakeMicrophoneSource(mic_);
    ElementHandle queue = MakeElement("queue");
    ElementHandle caps = CapsFilter(mic_);
    // Any failed element leaves bin_ as built so far; the destructor still sets it to NULL.
    if (!bin_ || !source || !queue || !caps)
        return false;
    gst_util_set_object_arg(G_OBJECT(queue.get()), "leaky", "downstream");
    // Zero lifts the buffer and byte limits, so only kQueueTime bounds the queue.
    g_object_set(queue.get(), "max-size-buffers", 0u, "max-size-bytes", 0u, "max-size-time",
        kQueueTime, nullptr);
    std::vector<ElementHandle> chain { source, queue };
    if (NeedsConversion(mic_, source.get())) {
        // A failed make pushes a null handle, which the loop below rejects.
        chain.push_back(MakeElement("audioconvert"));
        chain.push_back(MakeElement("audioresample"));
    }
    chain.push_back(caps);
    for (const ElementHandle& element : chain) {
        if (!element)
            return false;
        gst_bin_add(GST_BIN(bin_.get()), GST_ELEMENT(gst_object_ref(element.get())));
    }
    for (size_t i = 0; i + 1 < chain.size(); ++i) {
        if (!gst_element_link(chain[i].get(), chain[i + 1].get()))
            return false;
    }
    PadHandle last = PadHandle::Adopt(gst_element_get_static_pad(caps.get(), "src"));
    // The bin owns the ghost pad once it is added, so output_ is a borrowed pointer.
    output_ = gst_ghost_pad_new("capture", last.get());
    gst_pad_set_active(output_, TRUE);
    gst_element_add_pad(bin_.get(), output_);
    // Every buffer and downstream event leaving the bin passes through OnOutput, both in a take
    // and under Listen.
    gst_pad_add_probe(output_,
        GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM), OnOutput,
        this, nullptr);
    return true;
}

// Reads the samples as 16-bit values, size/2 of them; -32768 gives a peak of 32768.
void AudioSourceFilter::KeepPeak(GstBuffer* samples) {
    MappedBuffer mapped(samples);
    if (!mapped.ok())
        return;
    const auto* values = reinterpret_cast<const int16_t*>(mapped.data());
    int peak = peak_;
    for (size_t i = 0; i < mapped.size() / 2; ++i)
        peak = std::max(peak, std::abs(int(values[i])));
    peak_ = peak;
}

HRESULT AudioSourceFilter::Listen() {
    // Refused while `graph` is set; a second call while already listening just succeeds.
    if (graph)
        return E_UNEXPECTED;
    if (listening_)
        return S_OK;
    ElementHandle pipeline = MakeElement("pipeline");
    ElementHandle sink = MakeElement("fakesink");
    if (!pipeline || !sink)
        return E_FAIL;
    // Without sync the fakesink does not hold buffers to the clock, so the probe sees samples as
    // soon as they come.
    g_object_set(sink.get(), "sync", FALSE, nullptr);
    gst_bin_add_many(GST_BIN(pipeline.get()), GST_ELEMENT(gst_object_ref(bin_.get())),
        GST_ELEMENT(gst_object_ref(sink.get())), nullptr);
    PadHandle input = PadHandle::Adopt(gst_element_get_static_pad(sink.get(), "sink"));
    if (gst_pad_link(output_, input.get()) != GST_PAD_LINK_OK
        || gst_element_set_state(pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        // On failure the pipeline goes back to NULL and its handle is dropped, leaving
        // `listening_` empty.
        gst_element_set_state(pipeline.get(), GST_STATE_NULL);
        return E_FAIL;
    }
    listening_ = pipeline;
    return S_OK;
}

HRESULT AudioSourceFilter::GetLevel(LONG* percent) {
    if (!percent)
        return E_POINTER;
    *percent = LONG(peak_.exchange(0) * 100 / 32767);
    return S_OK;
}

AudioSourceFilter::~AudioSourceFilter() {
    // Listening stops first, then the filter leaves the live list under the lock, so the test seam
    // cannot reach it while the bin is torn down.
    if (listening_)
        gst_element_set_state(listening_.get(), GST_STATE_NULL);
    {
        std::lock_guard guard(liveLock);
        auto& live = LiveFilters();
        live.erase(std::remove(live.begin(), live.end(), this), live.end());
    }
    if (bin_)
        gst_element_set_state(bin_.get(), GST_STATE_NULL);
}

CapsHandle AudioSourceFilter::OutputCaps() const {
    return PcmCaps(mic_);
}

// Resets the loss and end-of-stream state for a new run; the peak and any test-seam failure are
// kept.
HRESULT AudioSourceFilter::PrepareToRun() {
    lost_ = false;
    lostAt_ = 0;
    lossReason_.clear();
    soundEnd_ = 0;
    ended_ = false;
    return S_OK;
}

// Runs on the microphone's streaming thread: keeps where its sound has reached; after the end
// of the take's stream nothing passes, and the source's own end of stream, which follows its
// failure, is held back, so that the silence after it still goes into the take.
GstPadProbeReturn AudioSourceFilter::OnOutput(GstPad*, GstPadProbeInfo* info, gpointer self) {
    auto* filter = static_cast<AudioSourceFilter*>(self);
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER) {
        if (filter->ended_)
            return GST_PAD_PROBE_DROP;
        GstBuffer* samples = GST_PAD_PROBE_INFO_BUFFER(info);
        filter->KeepPeak(samples);
        // For a buffer at 1.0 s lasting 10 ms, soundEnd_ becomes 1.01 s.
        if (GST_BUFFER_PTS_IS_VALID(samples) && GST_BUFFER_DURATION_IS_VALID(samples))
            filter->soundEnd_ = GST_BUFFER_PTS(samples) + GST_BUFFER_DURATION(samples);
        return GST_PAD_PROBE_OK;
    }
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    // Until EndCaptureOutputs sets ended_, any end of stream, such as the source's after a
    // failure, is dropped so the take can still receive silence.
    if (GST_EVENT_TYPE(event) == GST_EVENT_EOS && !filter->ended_)
        return GST_PAD_PROBE_DROP;
    return GST_PAD_PROBE_OK;
}

bool AudioSourceFilter::EndCaptureOutputs() {
    // False when already ended or when nothing is linked to the output.
    if (ended_ || !GST_PAD_PEER(output_))
        return false;
    // The silence is pushed while ended_ is still false, so OnOutput lets it through; setting
    // ended_ first would drop it.
    if (lost_)
        PadWithSilence();
    // Set before the push, so OnOutput passes this end of stream instead of dropping it.
    ended_ = true;
    gst_pad_push_event(output_, gst_event_new_eos());
    return true;
}

// Once the microphone has stopped, its streaming thread pushes nothing more: the silence from
// where its sound ended to now goes from here.
void AudioSourceFilter::PadWithSilence() {
    const GstClockTime now = RunningTime();
    const GstClockTime from = soundEnd_;
    // Nothing is filled when the bin has no clock or the sound already reaches now.
    if (now == GST_CLOCK_TIME_NONE || now <= from)
        return;
    // Half a second at 48000 Hz gives 24000 frames; with two 2-byte channels that is 96000 bytes.
    const guint64 frames = gst_util_uint64_scale(now - from, guint64(mic_.rate), GST_SECOND);
    const gsize bytes = gsize(frames) * gsize(mic_.channels) * 2;
    GstBuffer* silence = gst_buffer_new_allocate(nullptr, bytes, nullptr);
    gst_buffer_memset(silence, 0, 0, bytes);
    // The silence starts exactly where the last real buffer ended.
    GST_BUFFER_PTS(silence) = from;
    GST_BUFFER_DURATION(silence) = now - from;
    // The push takes the buffer's reference.
    gst_pad_push(output_, silence);
}

GstClockTime AudioSourceFilter::RunningTime() const {
    GstClock* clock = gst_element_get_clock(bin_.get());
    if (!clock)
        return GST_CLOCK_TIME_NONE;
    const GstClockTime now = gst_clock_get_time(clock);
    const GstClockTime base = gst_element_get_base_time(bin_.get());
    gst_object_unref(clock);
    // Running time is clock time minus base time, clamped to zero when the clock is behind the
    // base.
    return now > base ? now - base : 0;
}

void AudioSourceFilter::ResumeOutputs() {
    // Clears ended_ so OnOutput lets buffers through again.
    ended_ = false;
}

void AudioSourceFilter::Lost(const std::string& reason) {
    // Only the first loss of a run is kept.
    if (lost_)
        return;
    lost_ = true;
    lossReason_ = reason;
    // Converts nanoseconds to 100-nanosecond units: 2.5 s gives 25000000.
    lostAt_ = LONGLONG(soundEnd_ / 100);
}

HRESULT AudioSourceFilter::GetLoss(LONGLONG* at, BSTR* reason) {
    if (!at || !reason)
        return E_POINTER;
    *at = lostAt_;
    *reason = nullptr;
    // Without a loss, S_FALSE is returned with a null reason and `at` set to lostAt_, zero after
    // PrepareToRun.
    if (!lost_)
        return S_FALSE;
    std::u16string wide = platform::Utf8ToUtf16(lossReason_);
    *reason = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    return S_OK;
}

HRESULT AudioSourceFilter::SetFormat(AM_MEDIA_TYPE* type) {
    if (!type)
        return E_POINTER;
    const WAVEFORMATEX wave = WaveFormatOf(mic_);
    // Accepts only a format whose WAVEFORMATEX bytes match the microphone's exactly; nothing is
    // changed either way.
    return type->majortype == MEDIATYPE_Audio && type->formattype == FORMAT_WaveFormatEx
            && type->cbFormat >= sizeof(WAVEFORMATEX) && type->pbFormat
            && std::memcmp(type->pbFormat, &wave, sizeof(WAVEFORMATEX)) == 0
        ? S_OK
        : VFW_E_INVALIDMEDIATYPE;
}

HRESULT AudioSourceFilter::GetFormat(AM_MEDIA_TYPE** type) {
    if (!type)
        return E_POINTER;
    *type = NewMediaType(mic_);
    return *type ? S_OK : E_OUTOFMEMORY;
}

HRESULT AudioSourceFilter::GetNumberOfCapabilities(int* count, int* size) {
    if (!count || !size)
        return E_POINTER;
    *count = 1;
    *size = 0;
    return S_OK;
}

HRESULT AudioSourceFilter::GetStreamCaps(int index, AM_MEDIA_TYPE** type, BYTE*) {
    if (!type)
        return E_POINTER;
    // Index 0 is the only capability.
    if (index != 0)
        return E_INVALIDARG;
    return GetFormat(type);
}

HRESULT AudioSourceFilter::GetErrorReason(HRESULT* result, BSTR* reason) {
    return lastError_.Tell(result, reason);
}

} // namespace platform::media::gst
