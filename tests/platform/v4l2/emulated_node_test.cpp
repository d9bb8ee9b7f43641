// The emulated camera as a driver answers: streaming with mmap buffers and poll, the metadata
// node, control events, and the errors of a busy, unplugged or flaky camera.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/media/v4l2/v4l2_control_watch.h"
#include "platform/media/v4l2/v4l2_modes.h"
#include "platform/testing/v4l2_emulator/emulated_v4l2_cameras.h"
#include "tests/platform/v4l2/emulator_test.h"

namespace {

using platform::testing::EmulatedV4l2Cameras;

constexpr int kBuffers = 2;

// The error number of an ioctl, 0 when it succeeds.
int Error(int fd, unsigned long request, void* argument) {
    // ioctl returns -1 and leaves the cause in errno, so errno is read at once before any later
    // call can overwrite it. Returning 0 on success lets the constructor chain calls with || and
    // stop at the first failure.
    return ioctl(fd, request, argument) == 0 ? 0 : errno;
}

// A file of an emulated capture node, set to `fourcc` at width x height and streaming into two
// mapped buffers.
class StreamingNode {
public:
    // Each step runs only after the ones before it succeed. On any failure the constructor returns
    // early with streaming_ still false, and the destructor unmaps whatever was mapped so far.
    // Every test checks streaming() before using the node.
    StreamingNode(uint32_t fourcc, uint32_t width, uint32_t height)
        : fd_(open("/dev/video0", O_RDWR | O_NONBLOCK | O_CLOEXEC)) {
        // S_FMT goes first because REQBUFS sizes the buffers for the format then set. The
        // descriptor is non-blocking, so Next waits in Poll rather than in DQBUF.
        v4l2_format format {};
        format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        format.fmt.pix.pixelformat = fourcc;
        format.fmt.pix.width = width;
        format.fmt.pix.height = height;
        v4l2_requestbuffers request {};
        request.count = kBuffers;
        request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        request.memory = V4L2_MEMORY_MMAP;
        if (fd_ < 0 || Error(fd_, VIDIOC_S_FMT, &format) || Error(fd_, VIDIOC_REQBUFS, &request))
            return;
        // REQBUFS writes back the count the driver granted, which may differ from kBuffers, so the
        // loop goes by request.count.
        for (uint32_t i = 0; i < request.count; ++i) {
            v4l2_buffer buffer = Describe(i);
            if (Error(fd_, VIDIOC_QUERYBUF, &buffer))
                return;
            // The offset QUERYBUF returned is the value mmap takes to map that buffer. The mapping
            // is read-only because tests only read frames.
            void* memory
                = mmap(nullptr, buffer.length, PROT_READ, MAP_SHARED, fd_, buffer.m.offset);
            if (memory == MAP_FAILED)
                return;
            // The map is recorded before QBUF, so the destructor still unmaps it if queueing
            // fails.
            maps_.push_back({ memory, buffer.length });
            // Every buffer is queued before STREAMON, so the driver has somewhere to put the first
            // frames.
            if (Error(fd_, VIDIOC_QBUF, &buffer))
                return;
        }
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        // streaming_ turns true only here, once every buffer has been mapped and queued and
        // STREAMON succeeded.
        streaming_ = Error(fd_, VIDIOC_STREAMON, &type) == 0;
    }
    // maps_ holds only the mmaps that succeeded, so a half-finished setup unmaps just those; fd_
    // is closed only when open succeeded.
    ~StreamingNode() {
        for (auto [memory, length] : maps_)
            munmap(memory, length);
        if (fd_ >= 0)
            close(fd_);
    }

    bool streaming() const { return streaming_; }
    int fd() const { return fd_; }

    // What poll reports within a second.
    short Poll() const {
        pollfd entry { fd_, POLLIN | POLLPRI, 0 };
        // A timeout (0) and a failed poll (-1) both come back as 0. POLLPRI is asked for too, so a
        // pending event can also end the wait.
        return poll(&entry, 1, 1000) > 0 ? entry.revents : 0;
    }
    // The next filled buffer (0) or the error of the dequeue; `frame` holds its bytes.
    int Next(v4l2_buffer& buffer, const uint8_t** frame) {
        // Only POLLIN means a frame can be dequeued; an event alone, or nothing within the second,
        // is reported as ETIMEDOUT without calling DQBUF.
        if (!(Poll() & POLLIN))
            return ETIMEDOUT;
        // Index 0 is only a placeholder; a successful DQBUF writes the index of the buffer it
        // hands back.
        buffer = Describe(0);
        const int error = Error(fd_, VIDIOC_DQBUF, &buffer);
        // frame is set even when DQBUF fails, as long as buffer.index is within maps_, so the
        // flaky tests can look at a frame whose dequeue reported an error. If a failed DQBUF left
        // the index at 0, frame points at buffer 0.
        if (buffer.index < maps_.size())
            *frame = static_cast<const uint8_t*>(maps_[buffer.index].first);
        return error;
    }
    // With only kBuffers buffers, each must be handed back before more frames than that can be
    // read.
    int Requeue(v4l2_buffer& buffer) { return Error(fd_, VIDIOC_QBUF, &buffer); }

private:
    // The type and memory must match the queue REQBUFS set up; the index matters to QUERYBUF and
    // is overwritten by DQBUF.
    static v4l2_buffer Describe(uint32_t index) {
        v4l2_buffer buffer {};
        buffer.index = index;
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        return buffer;
    }

    // Negative when open failed; only a non-negative value is used for mmap and close.
    int fd_;
    // The address and length of each mapping, in buffer-index order, since QUERYBUF is asked for
    // index 0, 1, ...
    std::vector<std::pair<void*, size_t>> maps_;
    bool streaming_ = false;
};

using EmulatedNodeTest = EmulatorTest;

// YUYV packs two bytes per pixel, so a 640x480 frame is 640*480*2 = 614400 bytes. Sequence numbers
// start at 0 and go up by one per frame.
TEST_F(EmulatedNodeTest, StreamsNumberedFramesOfTheSetFormat) {
    EmulatedV4l2Cameras emulated("card=Webcam,colour=FF0000");
    StreamingNode node(V4L2_PIX_FMT_YUYV, 640, 480);
    ASSERT_TRUE(node.streaming());
    for (uint32_t expected = 0; expected < 3; ++expected) {
        v4l2_buffer buffer {};
        const uint8_t* frame = nullptr;
        ASSERT_EQ(node.Next(buffer, &frame), 0);
        EXPECT_EQ(buffer.bytesused, 640u * 480 * 2);
        EXPECT_EQ(buffer.sequence, expected);
        EXPECT_FALSE(buffer.flags & V4L2_BUF_FLAG_ERROR);
        // Red in limited-range BT.601: Y 81, U 90, V 240 (the bottom rows lack the moving block).
        const uint8_t* last = frame + 640 * 479 * 2;
        // YUYV bytes run Y0 U Y1 V, so last[0] is Y, last[1] is U and last[3] is V of the first
        // two pixels of row 479. Row 479 starts at byte 640*2*479, and each value may be off by up
        // to 2.
        EXPECT_NEAR(last[0], 81, 2);
        EXPECT_NEAR(last[1], 90, 2);
        EXPECT_NEAR(last[3], 240, 2);
        // Requeued so that the third frame has a free buffer to land in.
        ASSERT_EQ(node.Requeue(buffer), 0);
    }
}

// A program that closes the descriptor it opened while a copy of it streams, as GStreamer's and
// PipeWire's V4L2 readers do, and then opens something that takes the freed number.
TEST_F(EmulatedNodeTest, ACopyStreamsOnAndTheOpenedNumberIsLeftToWhatTakesItNext) {
    EmulatedV4l2Cameras emulated("card=Webcam,colour=FF0000");
    StreamingNode node(V4L2_PIX_FMT_YUYV, 640, 480);
    ASSERT_TRUE(node.streaming());
    // The copy refers to the same open file, so the streaming state and the queued buffers are
    // reached through it too.
    const int copy = dup(node.fd());
    ASSERT_GE(copy, 0);
    const int other = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    ASSERT_GE(other, 0);
    // dup2 closes the original number and reuses it for the eventfd in one step. From here on
    // node.fd(), and the close in node's destructor, refer to the eventfd.
    ASSERT_EQ(dup2(other, node.fd()), node.fd());
    // dup2 made its own reference, so the eventfd's first number is no longer needed.
    close(other);
    // Frames keep arriving through the copy after the original number has been taken over.
    for (uint32_t expected = 0; expected < 3; ++expected) {
        pollfd entry { copy, POLLIN, 0 };
        ASSERT_EQ(poll(&entry, 1, 1000), 1);
        v4l2_buffer buffer {};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        ASSERT_EQ(Error(copy, VIDIOC_DQBUF, &buffer), 0);
        EXPECT_EQ(buffer.sequence, expected);
        ASSERT_EQ(Error(copy, VIDIOC_QBUF, &buffer), 0);
    }
    uint64_t written = 0;
    // A non-blocking read of an eventfd whose counter is 0 fails with EAGAIN. This shows that the
    // number now reaches the eventfd and not the camera.
    EXPECT_EQ(read(node.fd(), &written, sizeof written), -1);
    EXPECT_EQ(errno, EAGAIN);
    close(copy);
}

TEST_F(EmulatedNodeTest, TheMetadataNodeIsNoVideoCapture) {
    EmulatedV4l2Cameras emulated("card=Webcam");
    // With one camera, /dev/video0 is its capture node and /dev/video1 its metadata node, as the
    // camera-list test's message also states.
    const int fd = open("/dev/video1", O_RDWR | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    v4l2_capability capability {};
    ASSERT_EQ(Error(fd, VIDIOC_QUERYCAP, &capability), 0);
    EXPECT_EQ(capability.device_caps & V4L2_CAP_VIDEO_CAPTURE, 0u);
    EXPECT_NE(capability.device_caps & V4L2_CAP_META_CAPTURE, 0u);
    v4l2_format format {};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // Setting a video-capture format is refused; any error number passes.
    EXPECT_NE(Error(fd, VIDIOC_S_FMT, &format), 0);
    close(fd);
}

TEST_F(EmulatedNodeTest, AnotherFileCanQueryButNotTakeAStreamingCamera) {
    EmulatedV4l2Cameras emulated("card=Webcam");
    StreamingNode node(V4L2_PIX_FMT_MJPEG, 1920, 1080);
    ASSERT_TRUE(node.streaming());
    const int other = open("/dev/video0", O_RDWR | O_NONBLOCK);
    ASSERT_GE(other, 0);
    v4l2_format format {};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // A second file may read the format the streaming file set: MJPEG at 1920x1080.
    ASSERT_EQ(Error(other, VIDIOC_G_FMT, &format), 0);
    EXPECT_EQ(format.fmt.pix.pixelformat, uint32_t(V4L2_PIX_FMT_MJPEG));
    EXPECT_EQ(format.fmt.pix.width, 1920u);
    // Writing back the very format just read still gives EBUSY, so the refusal comes from the
    // other file's ownership, not from the values.
    EXPECT_EQ(Error(other, VIDIOC_S_FMT, &format), EBUSY);
    v4l2_requestbuffers none {};
    none.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    none.memory = V4L2_MEMORY_MMAP;
    // A count of 0, which would only free buffers, is refused as well.
    EXPECT_EQ(Error(other, VIDIOC_REQBUFS, &none), EBUSY);
    close(other);
}

bool SetControl(int fd, uint32_t id, int32_t value) {
    // Brace initialization fills v4l2_control's id and then its value; the result is whether
    // S_CTRL succeeded.
    v4l2_control control { id, value };
    return Error(fd, VIDIOC_S_CTRL, &control) == 0;
}

TEST_F(EmulatedNodeTest, AControlChangeIsToldToEveryOtherFileThatSubscribed) {
    EmulatedV4l2Cameras emulated("card=Webcam");
    const int watcher = open("/dev/video0", O_RDWR | O_NONBLOCK);
    const int quiet = open("/dev/video0", O_RDWR | O_NONBLOCK);
    const int changer = open("/dev/video0", O_RDWR | O_NONBLOCK);
    ASSERT_GE(watcher, 0);
    ASSERT_GE(quiet, 0);
    ASSERT_GE(changer, 0);
    v4l2_event_subscription subscription {};
    subscription.type = V4L2_EVENT_SOURCE_CHANGE;
    // Only control events can be subscribed to; a source-change subscription fails with EINVAL.
    EXPECT_EQ(Error(watcher, VIDIOC_SUBSCRIBE_EVENT, &subscription), EINVAL)
        << "a UVC camera tells only its controls' changes";
    subscription.type = V4L2_EVENT_CTRL;
    // The watcher and the changer both subscribe to brightness and exposure time. quiet subscribes
    // to nothing, which shows that only subscribers are told.
    for (uint32_t id : { V4L2_CID_BRIGHTNESS, V4L2_CID_EXPOSURE_ABSOLUTE }) {
        subscription.id = id;
        ASSERT_EQ(Error(watcher, VIDIOC_SUBSCRIBE_EVENT, &subscription), 0);
        ASSERT_EQ(Error(changer, VIDIOC_SUBSCRIBE_EVENT, &subscription), 0);
    }
    pollfd entry { watcher, POLLPRI, 0 };
    // With nothing changed, a 50 ms wait for an event times out.
    EXPECT_EQ(poll(&entry, 1, 50), 0) << "nothing has changed yet";
    v4l2_event event {};
    // DQEVENT on an empty queue gives ENOENT.
    EXPECT_EQ(Error(watcher, VIDIOC_DQEVENT, &event), ENOENT);

    // The changer's own changes are not told back to it; the automatic exposure greys (flags) the
    // exposure time, whose change the watcher subscribed to.
    ASSERT_TRUE(SetControl(changer, V4L2_CID_BRIGHTNESS, 12));
    // Switching to manual exposure changes only the flags of the exposure-time control, which
    // shows up as a CH_FLAGS event.
    ASSERT_TRUE(SetControl(changer, V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_MANUAL));
    entry = { watcher, POLLPRI, 0 };
    // One descriptor was passed, so 1 means the watcher is ready.
    ASSERT_EQ(poll(&entry, 1, 1000), 1);
    EXPECT_TRUE(entry.revents & POLLPRI);
    ASSERT_EQ(Error(watcher, VIDIOC_DQEVENT, &event), 0);
    EXPECT_EQ(event.type, uint32_t(V4L2_EVENT_CTRL));
    EXPECT_EQ(event.id, uint32_t(V4L2_CID_BRIGHTNESS));
    EXPECT_EQ(event.u.ctrl.changes, uint32_t(V4L2_EVENT_CTRL_CH_VALUE));
    EXPECT_EQ(event.u.ctrl.value, 12);
    // pending counts the events still queued after this one; the one left is the exposure-time
    // event, which comes after brightness in the order of the changes.
    EXPECT_EQ(event.pending, 1u);
    ASSERT_EQ(Error(watcher, VIDIOC_DQEVENT, &event), 0);
    EXPECT_EQ(event.id, uint32_t(V4L2_CID_EXPOSURE_ABSOLUTE));
    EXPECT_EQ(event.u.ctrl.changes, uint32_t(V4L2_EVENT_CTRL_CH_FLAGS));
    EXPECT_FALSE(event.u.ctrl.flags & V4L2_CTRL_FLAG_INACTIVE);
    // Both events have been taken. The changer subscribed but heard none of its own changes, and
    // quiet never subscribed.
    EXPECT_EQ(Error(watcher, VIDIOC_DQEVENT, &event), ENOENT);
    EXPECT_EQ(Error(changer, VIDIOC_DQEVENT, &event), ENOENT);
    EXPECT_EQ(Error(quiet, VIDIOC_DQEVENT, &event), ENOENT);

    // Unsubscribing with V4L2_EVENT_ALL drops every subscription of the watcher at once, so the
    // next brightness change queues nothing for it.
    subscription.type = V4L2_EVENT_ALL;
    ASSERT_EQ(Error(watcher, VIDIOC_UNSUBSCRIBE_EVENT, &subscription), 0);
    ASSERT_TRUE(SetControl(changer, V4L2_CID_BRIGHTNESS, 13));
    EXPECT_EQ(Error(watcher, VIDIOC_DQEVENT, &event), ENOENT);
    close(changer);
    close(quiet);
    close(watcher);
}

TEST_F(EmulatedNodeTest, AControlWatchHearsAnotherOpenersChangesUntilItGoes) {
    EmulatedV4l2Cameras emulated("card=Webcam");
    std::mutex lock;
    // heard is shared with the watch's callback, and the loop below reads it, so both sides take
    // lock.
    std::vector<platform::media::V4l2ControlEvent> heard;
    const int changer = open("/dev/video0", O_RDWR | O_NONBLOCK);
    ASSERT_GE(changer, 0);
    {
        platform::media::V4l2ControlWatch watch("/dev/video0",
            { V4L2_CID_BRIGHTNESS, V4L2_CID_FOCUS_ABSOLUTE },
            [&](const platform::media::V4l2ControlEvent& event) {
                std::lock_guard hold(lock);
                heard.push_back(event);
            });
        ASSERT_TRUE(watch.IsWatching());
        // Brightness -20 is expected as a value event, and turning auto focus off as a flags event
        // on focus absolute.
        ASSERT_TRUE(SetControl(changer, V4L2_CID_BRIGHTNESS, -20));
        ASSERT_TRUE(SetControl(changer, V4L2_CID_FOCUS_AUTO, 0));
        // The test waits at most 3 s for both events. It checks every 5 ms and releases the lock
        // before sleeping, so the callback can append meanwhile.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        for (;;) {
            {
                std::lock_guard hold(lock);
                if (heard.size() >= 2 || std::chrono::steady_clock::now() > end)
                    break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    ASSERT_TRUE(SetControl(changer, V4L2_CID_BRIGHTNESS, 5));
    // The 50 ms give a late delivery of the brightness-5 change time to show up in heard.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    close(changer);
    std::lock_guard hold(lock);
    // Exactly two: a third entry would be the change made after the watch was destroyed.
    ASSERT_EQ(heard.size(), 2u) << "told after the watch went";
    EXPECT_EQ(heard[0].id, uint32_t(V4L2_CID_BRIGHTNESS));
    EXPECT_EQ(heard[0].value, -20);
    EXPECT_EQ(heard[1].id, uint32_t(V4L2_CID_FOCUS_ABSOLUTE));
    EXPECT_EQ(heard[1].changes, uint32_t(V4L2_EVENT_CTRL_CH_FLAGS));
    EXPECT_FALSE(heard[1].flags & V4L2_CTRL_FLAG_INACTIVE);
}

TEST_F(EmulatedNodeTest, AnUnpluggedCameraFailsItsOpenFilesAndItsNodesVanish) {
    EmulatedV4l2Cameras emulated("card=Webcam");
    StreamingNode node(V4L2_PIX_FMT_YUYV, 640, 480);
    ASSERT_TRUE(node.streaming());
    // Unplugging makes the open file report POLLERR and DQBUF fail with ENODEV. The node file
    // disappears until Replug creates it again as a character device.
    emulated.Unplug(0);
    EXPECT_TRUE(node.Poll() & POLLERR);
    v4l2_buffer buffer {};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    EXPECT_EQ(Error(node.fd(), VIDIOC_DQBUF, &buffer), ENODEV);
    struct stat status { };
    EXPECT_NE(stat("/dev/video0", &status), 0);
    EXPECT_EQ(open("/dev/video0", O_RDWR), -1);
    EXPECT_EQ(errno, ENOENT);
    emulated.Replug(0);
    ASSERT_EQ(stat("/dev/video0", &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode));
}

// What a flaky camera does to every n-th frame, and to the last of the frames read.
struct FlakyCase {
    // The emulator configuration, whose flaw keyword sets the period of the spoilt frames.
    const char* entry;
    uint32_t fourcc;
    // A frame is spoilt when its 1-based number is a multiple of every.
    uint32_t every;
    uint32_t frames; // read this many; the last is spoilt
    // The error number DQBUF is expected to give for a spoilt frame (0 for none).
    int dequeueError;
    // Whether a spoilt frame's buffer carries V4L2_BUF_FLAG_ERROR.
    bool flaggedError;
    // For MJPEG only: whether the last frame read, which is spoilt, still passes IsWholeJpegFrame.
    bool lastWholeJpeg;
};

// gtest calls PrintTo to name a parameter in its messages; the frame count tells apart the two
// cases that share an entry.
void PrintTo(const FlakyCase& flaky, std::ostream* out) {
    *out << flaky.entry << " frame " << flaky.frames;
}

class FlakyFrameTest : public EmulatedNodeTest, public testing::WithParamInterface<FlakyCase> { };

TEST_P(FlakyFrameTest, SpoilsOnlyTheFramesItIsToldTo) {
    const FlakyCase& flaky = GetParam();
    EmulatedV4l2Cameras emulated(flaky.entry);
    StreamingNode node(flaky.fourcc, 640, 480);
    ASSERT_TRUE(node.streaming());
    for (uint32_t sequence = 0; sequence < flaky.frames; ++sequence) {
        v4l2_buffer buffer {};
        const uint8_t* frame = nullptr;
        const int error = node.Next(buffer, &frame);
        // ETIMEDOUT is Next's own "no frame" result; any other error still came with a dequeued
        // buffer whose sequence is checked.
        ASSERT_NE(error, ETIMEDOUT);
        ASSERT_EQ(buffer.sequence, sequence);
        // For example, with every = 2 the sequences 1 and 3 are spoilt; with every = 3, sequence 2
        // is.
        const bool spoilt = (sequence + 1) % flaky.every == 0;
        EXPECT_EQ(error, spoilt ? flaky.dequeueError : 0) << sequence;
        EXPECT_EQ(bool(buffer.flags & V4L2_BUF_FLAG_ERROR), spoilt && flaky.flaggedError);
        // Computed for every frame but checked only for MJPEG; for YUYV the result is ignored.
        const bool whole = platform::media::IsWholeJpegFrame(frame, buffer.bytesused);
        if (flaky.fourcc == V4L2_PIX_FMT_MJPEG && !spoilt) {
            EXPECT_TRUE(whole) << sequence;
        }
        if (flaky.fourcc == V4L2_PIX_FMT_MJPEG && sequence + 1 == flaky.frames) {
            EXPECT_EQ(whole, flaky.lastWholeJpeg);
        }
        // A buffer is requeued even after a failed or flagged dequeue, so the buffers keep
        // circulating.
        ASSERT_EQ(node.Requeue(buffer), 0);
    }
}

// Traced: "broken=2" flags sequences 1 and 3, with no dequeue error. "fail=3" makes sequence 2
// fail with EIO, unflagged. "corrupt=2" read for 2 frames ends on a frame that is no whole JPEG,
// and read for 4 frames ends on one that still is.
INSTANTIATE_TEST_SUITE_P(Uvc, FlakyFrameTest,
    testing::Values(FlakyCase { "card=W,broken=2", V4L2_PIX_FMT_YUYV, 2, 4, 0, true, false },
        FlakyCase { "card=W,fail=3", V4L2_PIX_FMT_YUYV, 3, 3, EIO, false, false },
        // Of the frames the camera damages, the first is cut short, the second has its headers
        // broken (and still ends as a JPEG does).
        FlakyCase { "card=W,corrupt=2", V4L2_PIX_FMT_MJPEG, 2, 2, 0, false, false },
        FlakyCase { "card=W,corrupt=2", V4L2_PIX_FMT_MJPEG, 2, 4, 0, false, true }));

} // namespace
