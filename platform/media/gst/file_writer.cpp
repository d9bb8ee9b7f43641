/*
 * Wraps an fdsink whose descriptor is opened anew for each run. PrepareToRun closes any earlier
 * file, opens the take, tells the shared FileRoom and hands the descriptor to the sink. Stopped or
 * the destructor closes it. A probe on the sink's input sets endOfStream_ when EOS arrives, waking
 * WaitForEndOfStream. Abandon sets the same flag, so a waiter stops waiting before its deadline.
 */
#include "platform/media/gst/file_writer.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/com/com.h"
#include "platform/com/utf8.h"
#include "platform/system/take_file.h"

namespace platform::media::gst {

FileWriter* FileWriter::Create(const std::u16string& path) {
    auto* writer = new FileWriter(path);
    writer->sink_ = MakeElement("fdsink");
    if (!writer->sink_) {
        writer->Release();
        return nullptr;
    }
    // sync FALSE writes buffers as they come rather than by the clock. async FALSE keeps state
    // changes from waiting for a preroll.
    g_object_set(writer->sink_.get(), "sync", FALSE, "async", FALSE, nullptr);
    PadHandle input = PadHandle::Adopt(gst_element_get_static_pad(writer->sink_.get(), "sink"));
    // The writer is passed without a destroy notify, and the probe lasts as long as the sink's
    // pad.
    gst_pad_add_probe(input.get(), GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, OnEvent, writer, nullptr);
    return writer;
}

FileWriter::~FileWriter() {
    if (sink_)
        gst_element_set_state(sink_.get(), GST_STATE_NULL);
    CloseFile();
}

HRESULT FileWriter::PrepareToRun() {
    CloseFile();
    std::string error;
    int descriptor = platform::system::OpenTakeForWriting(platform::Utf16ToUtf8(path_), &error);
    if (descriptor < 0) {
        std::fprintf(stderr, "camlark: cannot record into %s: %s\n",
            platform::Utf16ToUtf8(path_).c_str(), error.c_str());
        lastError_.Keep(E_FAIL,
            platform::Utf8ToUtf16("The recording file can not be written (" + error + ")."));
        return E_FAIL;
    }
    lastError_.Clear();
    descriptor_ = descriptor;
    room_->Watch(descriptor_);
    g_object_set(sink_.get(), "fd", descriptor_, nullptr);
    // The flag is reset for each run, so a waiter sees only this run's end of stream.
    std::lock_guard guard(lock_);
    endOfStream_ = false;
    return S_OK;
}

void FileWriter::Stopped() {
    CloseFile();
}

void FileWriter::CloseFile() {
    if (descriptor_ >= 0) {
        // FileRoom forgets the descriptor before it is closed, so Measure never reads a closed or
        // reused one.
        room_->Watch(-1);
        ::close(descriptor_);
        descriptor_ = -1;
    }
}

GstPadProbeReturn FileWriter::OnEvent(GstPad*, GstPadProbeInfo* info, gpointer self) {
    if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_EOS) {
        auto* writer = static_cast<FileWriter*>(self);
        std::lock_guard guard(writer->lock_);
        writer->endOfStream_ = true;
        writer->ended_.notify_all();
    }
    return GST_PAD_PROBE_OK;
}

void FileWriter::Abandon() {
    std::lock_guard guard(lock_);
    endOfStream_ = true;
    ended_.notify_all();
}

bool FileWriter::WaitForEndOfStream(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock guard(lock_);
    // False when the deadline passes before an EOS or Abandon.
    return ended_.wait_until(guard, deadline, [this] { return endOfStream_; });
}

HRESULT FileWriter::GetCurFile(LPOLESTR* fileName, AM_MEDIA_TYPE* type) {
    if (!fileName)
        return E_POINTER;
    // The terminating null is copied too.
    size_t bytes = (path_.size() + 1) * sizeof(OLECHAR);
    auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
    if (!copy)
        return E_OUTOFMEMORY;
    std::memcpy(copy, path_.c_str(), bytes);
    *fileName = copy;
    if (type)
        *type = {};
    return S_OK;
}

HRESULT FileWriter::GetErrorReason(HRESULT* result, BSTR* reason) {
    return lastError_.Tell(result, reason);
}

} // namespace platform::media::gst
