// The file writer of a recording. It opens its file only when the graph starts to run (safely: no
// symbolic link followed, no foreign file taken over) and writes through a seekable descriptor, so
// that the multiplexer can go back to finish its headers and index.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "platform/com/error_reason.h"
#include "platform/media/gst/file_room.h"
#include "platform/media/gst/filter_roles.h"

#include "platform/media/gst/filter.h"
#include "platform/media/gst/media_object.h"

namespace platform::media::gst {

class FileWriter final
    : public MediaObject<GstFilter, IFileSinkFilter, IErrorReason, IRecordingPart> {
public:
    // A new writer of `path` (UTF-8), or null when the element is missing.
    static FileWriter* Create(const std::u16string& path);

    GstElement* Element() const override { return sink_.get(); }
    bool Accepts(GstCaps*) const override { return true; }
    GstPad* AcquireInput() override { return gst_element_get_static_pad(sink_.get(), "sink"); }
    // Opens the file; E_FAIL when it cannot be opened for writing.
    HRESULT PrepareToRun() override;
    void Stopped() override;
    bool WaitForEndOfStream(std::chrono::steady_clock::time_point deadline) override;
    void Abandon() override;
    // The room left for the file being written.
    std::shared_ptr<FileRoom> Room() const { return room_; }

    HRESULT GetCurFile(LPOLESTR* fileName, AM_MEDIA_TYPE* type) override;
    // Why the last PrepareToRun could not open the file.
    HRESULT GetErrorReason(HRESULT* result, BSTR* reason) override;

private:
    explicit FileWriter(const std::u16string& path) : path_(path) { }
    ~FileWriter() override;
    static GstPadProbeReturn OnEvent(GstPad* pad, GstPadProbeInfo* info, gpointer self);
    void CloseFile();

    std::u16string path_;
    ElementHandle sink_;
    int descriptor_ = -1;
    ErrorReason lastError_;
    std::shared_ptr<FileRoom> room_ = std::make_shared<FileRoom>();

    std::mutex lock_;
    std::condition_variable ended_;
    bool endOfStream_ = false;
};

} // namespace platform::media::gst
