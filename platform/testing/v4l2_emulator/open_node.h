// One open file of an emulated node: what a driver keeps per open(). It answers the V4L2 ioctls,
// maps its buffers and, while it streams, fills queued buffers at the camera's rate on a thread
// of its own. Each buffer is a memory file of its own, which VIDIOC_EXPBUF hands out as a DMA
// buffer would be. The descriptor the program holds is a real eventfd that counts the filled
// buffers waiting to be dequeued, so poll, select and close work on it natively.
#pragma once

#include <condition_variable>
#include <deque>
#include <linux/videodev2.h>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/testing/v4l2_emulator/emulated_camera.h"

namespace v4l2_emulator {

class OpenNode {
public:
    // A file of `camera`'s metadata node when `metadata`, else of its capture node. `eventFd` is
    // the descriptor handed to the program; the file signals through a copy of its own, since the
    // program may close that number while a copy of it keeps the file open, and the number then
    // names whatever the program opens next.
    OpenNode(std::shared_ptr<EmulatedCamera> camera, bool metadata, bool nonBlocking, int eventFd);
    ~OpenNode();
    OpenNode(const OpenNode&) = delete;
    OpenNode& operator=(const OpenNode&) = delete;

    // Answers one ioctl: 0, or a negative error number.
    int Ioctl(unsigned long request, void* argument);
    // Maps `length` bytes of the buffers from `offset`, as mmap would; MAP_FAILED with `error` set
    // when the range is not the buffers'.
    void* Map(void* address, size_t length, int protection, int flags, off_t offset, int& error);
    // Whether the camera is unplugged: every call fails with ENODEV, poll reports an error.
    bool IsGone() const { return !camera_->IsPresent(); }

    // Control events, as a driver keeps them per open file: queued for the controls this file
    // subscribed to (a change it made itself only when it asked for that), dequeued with
    // VIDIOC_DQEVENT; poll reports POLLPRI while one waits.
    void TellControl(const v4l2_event& event, bool ownChange);
    bool IsSubscribed() const;
    bool HasEvents() const;

private:
    enum class BufferState { Dequeued, Queued, Done };
    struct Buffer {
        BufferState state = BufferState::Dequeued;
        uint32_t bytesUsed = 0;
        uint32_t flags = 0;
        uint32_t sequence = 0;
        timeval timestamp {};
        bool failsDequeue = false;
        int memoryFd = -1; // the buffer's memory, a file of its own that can be exported
        uint8_t* memory = nullptr; // the emulator's own mapping of it
    };

    enum class ControlCall { Get, Set, Try };

    int CaptureIoctl(unsigned long request, void* argument);
    int QueryControl(v4l2_query_ext_ctrl& query) const;
    int QueryMenu(v4l2_querymenu& item) const;
    int ControlValues(v4l2_ext_controls& list, ControlCall call);
    int MetadataIoctl(unsigned long request, void* argument);
    int Subscribe(const v4l2_event_subscription& subscription);
    int Unsubscribe(const v4l2_event_subscription& subscription);
    int DequeueEvent(v4l2_event& event);
    void QueryCapability(v4l2_capability& capability) const;
    int EnumerateFormat(v4l2_fmtdesc& format) const;
    int EnumerateSize(v4l2_frmsizeenum& size) const;
    int EnumerateInterval(v4l2_frmivalenum& interval) const;
    int GetFormat(v4l2_format& format) const;
    int TryFormat(v4l2_format& format, CurrentFormat* chosen) const;
    int SetFormat(v4l2_format& format);
    int GetParameters(v4l2_streamparm& parameters) const;
    int SetParameters(v4l2_streamparm& parameters);
    int RequestBuffers(v4l2_requestbuffers& request);
    int QueryBuffer(v4l2_buffer& buffer);
    int QueueBuffer(v4l2_buffer& buffer);
    int DequeueBuffer(v4l2_buffer& buffer);
    int ExportBuffer(v4l2_exportbuffer& exported);
    bool AllocateBuffers(uint32_t count, uint32_t stride);
    int StreamOn(const int& type);
    int StreamOff(const int& type);

    // The right to change the format and stream, which one open file at a time holds.
    int TakePrivileges();
    void DropPrivileges();
    bool HasPrivileges() const { return lockFd_ >= 0; }
    void FreeBuffers();
    void FreeBuffersLocked();
    void StopStreaming();
    void Describe(uint32_t index, v4l2_buffer& buffer) const;
    void Generate();
    void FillBuffer(uint32_t index, const Bytes& frame, uint32_t sequence);
    void Signal(uint64_t count);
    void DrainSignals();

    std::shared_ptr<EmulatedCamera> camera_;
    const bool metadata_;
    const bool nonBlocking_;
    const int eventFd_;
    int lockFd_ = -1;

    std::mutex lock_;
    std::condition_variable changed_;
    CurrentFormat streamFormat_;
    std::vector<Buffer> buffers_;
    uint32_t bufferStride_ = 0;
    std::deque<uint32_t> queued_;
    std::deque<uint32_t> done_;
    bool streaming_ = false;
    bool stopping_ = false;
    std::thread generator_;

    mutable std::mutex eventLock_;
    std::map<uint32_t, uint32_t> subscribed_; // control id, V4L2_EVENT_SUB_FL_*
    std::deque<v4l2_event> events_;
    uint32_t eventSequence_ = 0;
};

} // namespace v4l2_emulator
