// The recording branch: a capture output of the camera through the AVI multiplexer into a file
// that readers we did not write take as a whole AVI of the camera's format.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iterator>

#include <QElapsedTimer>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "media_test_support.h"
#include "platform/media/gst/filter.h"
#include "platform/testing/avi_probe.h"

namespace {

using namespace camlark::test;
namespace fs = std::filesystem;
using platform::testing::HeaderFrameCount;
using platform::testing::ProbedVideo;
using platform::testing::ProbeVideo;

// Whether the file holds an AVI index chunk: the multiplexer writes it only once the end of the
// stream reached it, before the graph stopped.
bool HasIndex(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes.find("idx1") != std::string::npos || bytes.find("ix00") != std::string::npos;
}

class RecordingTest : public ::testing::Test {
protected:
    RecordingTest() {
        char pattern[] = "/tmp/camlark-media-XXXXXX";
        folder_ = mkdtemp(pattern);
    }
    ~RecordingTest() override {
        platform::testing::ResetCameras();
        fs::remove_all(folder_);
    }

    // Adds the recording branch to a stopped preview graph, the way Capture › Start does.
    void AddRecording(PreviewGraph& preview, const fs::path& file) {
        ASSERT_EQ(Create(CLSID_CaptureGraphBuilder2, captureBuilder_, CLSCTX_INPROC_SERVER), S_OK);
        ASSERT_EQ(captureBuilder_->SetFiltergraph(preview.graph.get()), S_OK);
        std::u16string path = fs::path(file).u16string();
        ASSERT_EQ(captureBuilder_->SetOutputFileName(
                      &MEDIASUBTYPE_Avi, path.c_str(), mux_.receive(), sink_.receive()),
            S_OK);
        ASSERT_TRUE(mux_);
        ASSERT_TRUE(sink_);
        ASSERT_EQ(captureBuilder_->RenderStream(
                      &PIN_CATEGORY_CAPTURE, nullptr, preview.device.get(), nullptr, mux_.get()),
            S_OK);
    }

    // Runs the graph for about `ms` and stops it; returns the seconds it ran.
    double Record(PreviewGraph& preview, int ms) {
        QElapsedTimer timer;
        timer.start();
        EXPECT_TRUE(SUCCEEDED(preview.Run()));
        Pump(ms);
        EXPECT_EQ(preview.control->Stop(), S_OK);
        return static_cast<double>(timer.elapsed()) / 1000.0;
    }

    fs::path folder_;
    Ref<ICaptureGraphBuilder2> captureBuilder_;
    Ref<IBaseFilter> mux_;
    Ref<IFileSinkFilter> sink_;
};

struct FormatCase {
    const char* format;
    const char* codec;
    const char* pixels; // ffprobe's pixel format, or empty where it does not matter
};

class RecordingFormatTest : public RecordingTest,
                            public ::testing::WithParamInterface<FormatCase> { };

TEST_P(RecordingFormatTest, RecordsTheCameraInItsOwnFormat) {
    platform::testing::SetVirtualCameras(
        { Camera("Front Camera", 320, 240, "ball", GetParam().format) });
    PreviewGraph preview;
    ASSERT_EQ(preview.rendered, S_OK);
    ASSERT_EQ(preview.control->Stop(), S_OK);
    fs::path file = folder_ / "TFR1.tmp";
    AddRecording(preview, file);
    EXPECT_FALSE(fs::exists(file)); // the writer opens its file only when the graph runs
    double seconds = Record(preview, 2000);

    ProbedVideo video = ProbeVideo(file);
    EXPECT_EQ(video.codec, GetParam().codec);
    if (*GetParam().pixels) {
        EXPECT_EQ(video.pixelFormat, GetParam().pixels);
    }
    EXPECT_EQ(video.width, 320);
    EXPECT_EQ(video.height, 240);
    EXPECT_TRUE(HasIndex(file));
    int frames = video.frames;
    EXPECT_GE(frames, static_cast<int>(seconds * 30 * 0.5));
    EXPECT_LE(frames, static_cast<int>(seconds * 30 * 1.1) + 2);

    LPOLESTR name = nullptr;
    ASSERT_EQ(sink_->GetCurFile(&name, nullptr), S_OK);
    EXPECT_EQ(std::u16string(name), file.u16string());
    CoTaskMemFree(name);
}

INSTANTIATE_TEST_SUITE_P(Formats, RecordingFormatTest,
    ::testing::Values(
        FormatCase { "YUY2", "rawvideo", "yuyv422" }, FormatCase { "MJPEG", "mjpeg", "" }),
    [](const ::testing::TestParamInfo<FormatCase>& info) {
        return std::string(info.param.format);
    });

TEST_F(RecordingTest, ARemovedBranchWritesNothingMore) {
    platform::testing::SetVirtualCameras({ Camera("Front Camera", 160, 120) });
    PreviewGraph preview;
    ASSERT_EQ(preview.control->Stop(), S_OK);
    fs::path file = folder_ / "TFR2.tmp";
    AddRecording(preview, file);
    Record(preview, 700);
    auto size = fs::file_size(file);
    EXPECT_GT(size, 160u * 120u * 2u);

    Ref<IBaseFilter> writer;
    ASSERT_EQ(sink_->QueryInterface(IID_IBaseFilter, writer.receiveVoid()), S_OK);
    ASSERT_EQ(preview.graph->RemoveFilter(writer.get()), S_OK);
    ASSERT_EQ(preview.graph->RemoveFilter(mux_.get()), S_OK);
    EXPECT_EQ(preview.graph->RemoveFilter(mux_.get()), VFW_E_NOT_FOUND);
    ASSERT_TRUE(SUCCEEDED(preview.Run()));
    EXPECT_FALSE(preview.WaitForFrame().empty()); // the preview goes on without the branch
    Pump(500);
    EXPECT_EQ(preview.control->Stop(), S_OK);
    EXPECT_EQ(fs::file_size(file), size);

    // A later recording branch on the same camera records again into the same name.
    sink_.reset();
    mux_.reset();
    AddRecording(preview, file);
    Record(preview, 700);
    EXPECT_EQ(ProbeVideo(file).codec, "rawvideo");
}

TEST_F(RecordingTest, AGraphReleasedWhileItRecordsFinishesTheFile) {
    platform::testing::SetVirtualCameras({ Camera("Front Camera", 160, 120) });
    fs::path file = folder_ / "TFR5.tmp";
    {
        PreviewGraph preview;
        ASSERT_EQ(preview.control->Stop(), S_OK);
        AddRecording(preview, file);
        ASSERT_TRUE(SUCCEEDED(preview.Run()));
        Pump(1000);
        // Nobody stops it: the last reference goes with the graph still running.
        captureBuilder_.reset();
        mux_.reset();
        sink_.reset();
    }
    EXPECT_TRUE(HasIndex(file));
    const int frames = HeaderFrameCount(file);
    EXPECT_GE(frames, 10);
    EXPECT_EQ(ProbeVideo(file).frames, frames);
}

TEST_F(RecordingTest, RunFailsWhenTheFileCannotBeTaken) {
    platform::testing::SetVirtualCameras({ Camera("Front Camera", 160, 120) });
    PreviewGraph preview;
    ASSERT_EQ(preview.control->Stop(), S_OK);
    fs::path target = folder_ / "elsewhere";
    fs::path file = folder_ / "TFR3.tmp";
    fs::create_symlink(target, file);
    AddRecording(preview, file);
    EXPECT_EQ(preview.control->Run(), E_FAIL);
    EXPECT_FALSE(fs::exists(target));
    OAFilterState state = State_Running;
    EXPECT_EQ(preview.control->GetState(0, &state), S_OK);
    EXPECT_EQ(state, State_Stopped);
}

// A full disk, as the file size limit makes it: the recording ends while its index still fits,
// the graph says so as an event, and the preview runs on.
TEST_F(RecordingTest, AFullDiskEndsTheRecordingAndThePreviewRunsOn) {
    platform::testing::SetVirtualCameras({ Camera("Front Camera", 160, 120) });
    PreviewGraph preview;
    ASSERT_EQ(preview.control->Stop(), S_OK);
    fs::path file = folder_ / "TFR5.tmp";
    AddRecording(preview, file);
    Ref<IMediaEventEx> events;
    ASSERT_EQ(preview.graph->QueryInterface(IID_IMediaEventEx, events.receiveVoid()), S_OK);
    rlimit previous {};
    getrlimit(RLIMIT_FSIZE, &previous);
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    small.rlim_cur = 256 * 1024;
    setrlimit(RLIMIT_FSIZE, &small);
    EXPECT_TRUE(SUCCEEDED(preview.Run()));
    LONG code = 0;
    LONG_PTR param1 = 0;
    LONG_PTR param2 = 0;
    bool ended
        = WaitUntil([&] { return events->GetEvent(&code, &param1, &param2, 0) == S_OK; }, 10000);
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
    ASSERT_TRUE(ended);
    EXPECT_EQ(code, EC_STREAM_ERROR_STOPPED);
    EXPECT_EQ(param1, HRESULT_FILE_TOO_LARGE);
    events->FreeEventParams(code, param1, param2);
    EXPECT_FALSE(preview.WaitForFrame().empty());
    OAFilterState state = -1;
    EXPECT_EQ(preview.control->GetState(0, &state), S_OK);
    EXPECT_EQ(state, State_Running);
    EXPECT_EQ(preview.control->Stop(), S_OK);
    EXPECT_LE(fs::file_size(file), 256u * 1024u);
    EXPECT_TRUE(HasIndex(file));
    int frames = HeaderFrameCount(file);
    EXPECT_GE(frames, 3); // 38400 bytes a frame
    EXPECT_EQ(ProbeVideo(file).frames, frames);
}

// A write that fails in the file writer (as a full disk or a failing drive makes it) ends only the
// recording: the event names the cause, the preview runs on and the graph stops when asked.
TEST_F(RecordingTest, AWriteErrorEndsOnlyTheRecording) {
    struct Case {
        const char* name;
        GstResourceError error;
        HRESULT told;
    } cases[] = {
        { "no space left", GST_RESOURCE_ERROR_NO_SPACE_LEFT, HRESULT_DISK_FULL },
        { "a failed write", GST_RESOURCE_ERROR_WRITE, HRESULT_WRITE_FAULT },
    };
    platform::testing::SetVirtualCameras({ Camera("Front Camera", 160, 120) });
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        PreviewGraph preview;
        ASSERT_EQ(preview.control->Stop(), S_OK);
        AddRecording(preview, folder_ / "TFR6.tmp");
        Ref<IMediaEventEx> events;
        ASSERT_EQ(preview.graph->QueryInterface(IID_IMediaEventEx, events.receiveVoid()), S_OK);
        ASSERT_TRUE(SUCCEEDED(preview.Run()));
        ASSERT_FALSE(preview.WaitForFrame().empty());
        Ref<IBaseFilter> writer;
        ASSERT_EQ(sink_->QueryInterface(IID_IBaseFilter, writer.receiveVoid()), S_OK);
        GstElement* element = platform::media::gst::AsGstFilter(writer.get())->Element();
        GError* error = g_error_new_literal(GST_RESOURCE_ERROR, row.error, "posted by the test");
        gst_element_post_message(
            element, gst_message_new_error(GST_OBJECT(element), error, "posted by the test"));
        g_error_free(error);
        LONG code = 0;
        LONG_PTR param1 = 0;
        LONG_PTR param2 = 0;
        ASSERT_TRUE(
            WaitUntil([&] { return events->GetEvent(&code, &param1, &param2, 0) == S_OK; }, 5000));
        EXPECT_EQ(code, EC_STREAM_ERROR_STOPPED);
        EXPECT_EQ(param1, row.told);
        events->FreeEventParams(code, param1, param2);
        Pump(300);
        EXPECT_EQ(events->GetEvent(&code, &param1, &param2, 0), E_ABORT); // told once
        OAFilterState state = -1;
        EXPECT_EQ(preview.control->GetState(0, &state), S_OK);
        EXPECT_EQ(state, State_Running);
        EXPECT_FALSE(preview.WaitForFrame().empty());
        EXPECT_EQ(preview.control->Stop(), S_OK);
        sink_.reset();
        mux_.reset();
        captureBuilder_.reset();
    }
}

TEST_F(RecordingTest, CopiesTheTake) {
    fs::path from = folder_ / "TFR4.tmp";
    fs::path to = folder_ / "clip.avi";
    {
        FILE* file = std::fopen(from.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fputs("RIFF then some data", file);
        std::fclose(file);
    }
    Ref<ICaptureGraphBuilder2> builder;
    ASSERT_EQ(Create(CLSID_CaptureGraphBuilder2, builder), S_OK);
    std::u16string fromName = from.u16string();
    std::u16string toName = to.u16string();
    EXPECT_EQ(builder->CopyCaptureFile(nullptr, toName.data(), FALSE, nullptr), E_POINTER);
    EXPECT_EQ(builder->CopyCaptureFile(fromName.data(), nullptr, FALSE, nullptr), E_POINTER);
    ASSERT_EQ(builder->CopyCaptureFile(fromName.data(), toName.data(), FALSE, nullptr), S_OK);
    EXPECT_EQ(fs::file_size(to), fs::file_size(from));
}

} // namespace
