// Every checked media call can be made to fail by a test: the call returns the chosen code, its
// out parameter stays null, and the same call with another argument runs as usual.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>

#include "media_test_support.h"
#include "platform/com/variant.h"
#include "platform/testing/faults.h"

namespace {

using namespace camlark::test;

// Every injected fault returns this code, and each case compares against it to tell the injected
// failure from a real one.
constexpr HRESULT kInjected = MakeHresult(0x80041234);

// The objects the calls are made on: a preview graph on one camera, with its video window.
struct Objects {
    PreviewGraph preview;
    Ref<IVideoWindow> window;
    Ref<ICreateDevEnum> devices;
    Ref<IEnumMoniker> enumeration;
    Ref<IMoniker> moniker;
    Ref<IPropertyBag> bag;

    // Builds everything the cases act on and ignores each result; a failure here shows up later as
    // a null Ref that a case dereferences. MonikerAt fetches the first camera, the only one the
    // fixtures set.
    Objects() {
        preview.graph->QueryInterface(IID_IVideoWindow, window.receiveVoid());
        Create(CLSID_SystemDeviceEnum, devices);
        devices->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, enumeration.receive(), 0);
        MonikerAt(0, moniker);
        moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.receiveVoid());
    }
};

// One checked call. call and argument are passed to InjectFault: the name picks the call, and a
// non-empty argument picks which use of it fails, as with AddFilter's filter name or
// QueryInterface's IID name. make runs the call once on the given objects.
struct FaultCase {
    const char* call;
    const char16_t* argument;
    // Makes the call; sets *outNull to whether its out parameter stayed null.
    HRESULT (*make)(Objects& objects, bool* outNull);
    bool needsFrame = false; // the graph runs and has a frame before the fault is injected
};

// Starts from an empty variant, so outNull reports whether Read left it VT_EMPTY; the variant is
// cleared either way.
HRESULT ReadProperty(Objects& objects, const char16_t* name, bool* outNull) {
    VARIANT value;
    VariantInit(&value);
    HRESULT result = objects.bag->Read(name, &value, nullptr);
    *outNull = value.vt == VT_EMPTY;
    VariantClear(&value);
    return result;
}

template <class I> HRESULT Query(IUnknown* object, bool* outNull) {
    Ref<I> found;
    HRESULT result = object->QueryInterface(IidOf<I>(), found.receiveVoid());
    *outNull = !found;
    return result;
}

const FaultCase kCases[] = {
    { "ICreateDevEnum::CreateClassEnumerator", u"",
        [](Objects& o, bool* outNull) {
            Ref<IEnumMoniker> e;
            HRESULT r
                = o.devices->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, e.receive(), 0);
            *outNull = !e;
            return r;
        } },
    { "IEnumMoniker::Reset", u"", [](Objects& o, bool*) { return o.enumeration->Reset(); } },
    { "IEnumMoniker::Next", u"",
        [](Objects& o, bool* outNull) {
            Ref<IMoniker> m;
            HRESULT r = o.enumeration->Next(1, m.receive(), nullptr);
            *outNull = !m;
            return r;
        } },
    { "IMoniker::BindToStorage", u"",
        [](Objects& o, bool* outNull) {
            Ref<IPropertyBag> b;
            HRESULT r
                = o.moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, b.receiveVoid());
            *outNull = !b;
            return r;
        } },
    { "IMoniker::BindToObject", u"",
        [](Objects& o, bool* outNull) {
            // The preview already holds the camera, and a second filter of it is refused as in
            // use, so the device filter is first removed from the graph and dropped. Otherwise the
            // bind would fail for that reason, not for the fault.
            o.preview.graph->RemoveFilter(o.preview.device.get());
            o.preview.device.reset(); // frees the camera for a new filter
            Ref<IBaseFilter> f;
            HRESULT r = o.moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, f.receiveVoid());
            *outNull = !f;
            return r;
        } },
    { "IPropertyBag::Read", u"Description",
        [](Objects& o, bool* outNull) {
            bool ignored = false;
            // FriendlyName is read first and must still succeed, because the fault is set for the
            // Description argument only; E_UNEXPECTED shows that the wrong read failed.
            if (ReadProperty(o, u"FriendlyName", &ignored) != S_OK)
                return E_UNEXPECTED;
            return ReadProperty(o, u"Description", outNull);
        } },
    { "IGraphBuilder::AddFilter", u"Second Grabber",
        [](Objects& o, bool*) {
            Ref<IBaseFilter> grabber;
            Create(CLSID_SampleGrabber, grabber);
            // The grabber is added under the name the fault is set for, so only this AddFilter is
            // hit.
            return o.preview.graph->AddFilter(grabber.get(), u"Second Grabber");
        } },
    { "IGraphBuilder::RemoveFilter", u"",
        [](Objects& o, bool*) { return o.preview.graph->RemoveFilter(o.preview.renderer.get()); } },
    { "ICaptureGraphBuilder2::SetFiltergraph", u"",
        [](Objects& o, bool*) {
            return o.preview.builder->SetFiltergraph(o.preview.graph.get());
        } },
    { "ICaptureGraphBuilder2::RenderStream", u"",
        [](Objects& o, bool*) {
            Ref<IBaseFilter> renderer;
            Create(CLSID_VideoRenderer, renderer);
            o.preview.graph->AddFilter(renderer.get(), u"Second Renderer");
            return o.preview.builder->RenderStream(
                &PIN_CATEGORY_PREVIEW, nullptr, o.preview.device.get(), nullptr, renderer.get());
        } },
    { "ICaptureGraphBuilder2::SetOutputFileName", u"",
        [](Objects& o, bool* outNull) {
            Ref<IBaseFilter> mux;
            Ref<IFileSinkFilter> sink;
            HRESULT r = o.preview.builder->SetOutputFileName(
                &MEDIASUBTYPE_Avi, u"/tmp/camlark-unused.avi", mux.receive(), sink.receive());
            *outNull = !mux && !sink;
            return r;
        } },
    { "ICaptureGraphBuilder2::CopyCaptureFile", u"",
        [](Objects& o, bool*) {
            std::filesystem::path from
                = std::filesystem::temp_directory_path() / "camlark-fault-copy-from";
            std::filesystem::path to
                = std::filesystem::temp_directory_path() / "camlark-fault-copy-to";
            // Creates an empty source file so the copy has a real file to read; both files are
            // removed whatever the call returns.
            std::fclose(std::fopen(from.c_str(), "wb"));
            std::u16string fromName = from.u16string();
            std::u16string toName = to.u16string();
            HRESULT r = o.preview.builder->CopyCaptureFile(
                fromName.data(), toName.data(), FALSE, nullptr);
            std::filesystem::remove(from);
            std::filesystem::remove(to);
            return r;
        } },
    { "ISampleGrabber::SetMediaType", u"",
        [](Objects& o, bool*) {
            AM_MEDIA_TYPE type {};
            type.majortype = MEDIATYPE_Video;
            type.subtype = MEDIASUBTYPE_RGB24;
            return o.preview.grabber->SetMediaType(&type);
        } },
    { "ISampleGrabber::GetConnectedMediaType", u"",
        [](Objects& o, bool* outNull) {
            AM_MEDIA_TYPE type {};
            HRESULT r = o.preview.grabber->GetConnectedMediaType(&type);
            *outNull = type.pbFormat == nullptr;
            FreeMediaType(type);
            return r;
        } },
    { "ISampleGrabber::SetBufferSamples", u"",
        [](Objects& o, bool*) { return o.preview.grabber->SetBufferSamples(TRUE); } },
    { "ISampleGrabber::GetCurrentBuffer", u"",
        [](Objects& o, bool* outNull) {
            LONG size = 0;
            // With a null buffer the call reports only the size it needs, so a size still 0 means
            // nothing was written. needsFrame is set for this case because the size is only known
            // once a frame has been buffered.
            HRESULT r = o.preview.grabber->GetCurrentBuffer(&size, nullptr);
            *outNull = size == 0;
            return r;
        },
        true },
    { "IMediaControl::Run", u"", [](Objects& o, bool*) { return o.preview.control->Run(); } },
    { "IMediaControl::Stop", u"", [](Objects& o, bool*) { return o.preview.control->Stop(); } },
    { "IMediaControl::GetState", u"",
        [](Objects& o, bool*) {
            OAFilterState state = State_Stopped;
            // State is preset to stopped, and a zero timeout makes GetState return at once instead
            // of waiting for a state change.
            return o.preview.control->GetState(0, &state);
        } },
    { "IVideoWindow::get_Width", u"",
        [](Objects& o, bool* outNull) {
            LONG width = 0;
            // Width starts at 0, so a width other than 0 after the call means the failed call
            // wrote it.
            HRESULT r = o.window->get_Width(&width);
            *outNull = width == 0;
            return r;
        } },
    { "IVideoWindow::get_Height", u"",
        [](Objects& o, bool* outNull) {
            // Same check as get_Width: a height other than 0 would mean the failed call wrote it.
            LONG height = 0;
            HRESULT r = o.window->get_Height(&height);
            *outNull = height == 0;
            return r;
        } },
    { "IVideoWindow::put_Owner", u"", [](Objects& o, bool*) { return o.window->put_Owner(0); } },
    { "IVideoWindow::put_WindowStyle", u"",
        [](Objects& o, bool*) { return o.window->put_WindowStyle(0x44000000); } },
    { "IVideoWindow::SetWindowPosition", u"",
        [](Objects& o, bool*) { return o.window->SetWindowPosition(0, 0, 320, 240); } },
    { "IVideoWindow::SetWindowForeground", u"",
        [](Objects& o, bool*) { return o.window->SetWindowForeground(OATRUE); } },
    { "IVideoWindow::put_Visible", u"",
        [](Objects& o, bool*) { return o.window->put_Visible(OATRUE); } },
    { "QueryInterface", u"IID_ISampleGrabber",
        [](Objects& o, bool* outNull) {
            // The fault is matched on the IID's name, so asking the grabber filter for any other
            // interface would run as usual.
            return Query<ISampleGrabber>(o.preview.grabberFilter.get(), outNull);
        } },
    { "QueryInterface", u"IID_IMediaControl",
        [](Objects& o, bool* outNull) {
            return Query<IMediaControl>(o.preview.graph.get(), outNull);
        } },
    { "QueryInterface", u"IID_IVideoWindow",
        [](Objects& o, bool* outNull) {
            return Query<IVideoWindow>(o.preview.graph.get(), outNull);
        } },
    { "QueryInterface", u"IID_IPropertyBag",
        [](Objects& o, bool* outNull) { return Query<IPropertyBag>(o.bag.get(), outNull); } },
};

class FaultPointTest : public ::testing::TestWithParam<FaultCase> {
protected:
    FaultPointTest() {
        // The camera has a description so that the Description read in the IPropertyBag::Read case
        // has a value the fault can keep from being written.
        platform::testing::VirtualCamera camera = Camera("Front Camera", 160, 120);
        camera.description = "USB camera";
        platform::testing::SetVirtualCameras({ camera });
    }
    ~FaultPointTest() override { platform::testing::ResetCameras(); }
    platform::testing::FaultScope faults_;
};

TEST_P(FaultPointTest, ReturnsTheInjectedResult) {
    const FaultCase& fault = GetParam();
    {
        // First runs the call with no fault on its own objects. A case that fails for another
        // reason is caught here and is not mistaken for the injected result. This graph is stopped
        // and destroyed before the second one is built, since only one filter at a time can hold
        // the camera.
        Objects clean;
        bool outNull = true;
        if (fault.needsFrame) {
            ASSERT_TRUE(SUCCEEDED(clean.preview.Run()));
            ASSERT_FALSE(clean.preview.WaitForFrame().empty());
        }
        EXPECT_TRUE(SUCCEEDED(fault.make(clean, &outNull))) << "without a fault";
        clean.preview.control->Stop();
    }
    Objects objects;
    // The preview must have rendered, or the call could fail before it reaches the fault point.
    ASSERT_EQ(objects.preview.rendered, S_OK);
    if (fault.needsFrame) {
        ASSERT_TRUE(SUCCEEDED(objects.preview.Run()));
        ASSERT_FALSE(objects.preview.WaitForFrame().empty());
    }
    // The fault is set only after setup, so building the objects and waiting for a frame are not
    // hit by it.
    platform::testing::InjectFault(fault.call, kInjected, { fault.argument, 0 });
    bool outNull = true; // stays so for calls without an out parameter
    EXPECT_EQ(fault.make(objects, &outNull), kInjected);
    EXPECT_TRUE(outNull) << "the out parameter was written";
    // Faults are cleared before Stop, so that stopping the graph is not itself faulted when the
    // case is IMediaControl::Stop.
    platform::testing::ClearFaults();
    objects.preview.control->Stop();
}

// Builds a test name from the call and its argument, narrowing each char16_t to char and turning
// every character that is not alphanumeric into an underscore. The argument keeps the four
// QueryInterface names apart: QueryInterface with IID_IMediaControl gives
// QueryInterfaceIID_IMediaControl, and IVideoWindow::get_Width gives IVideoWindow__get_Width.
std::string CaseName(const ::testing::TestParamInfo<FaultCase>& info) {
    std::string name = info.param.call;
    for (char16_t c : std::u16string(info.param.argument))
        name += static_cast<char>(c);
    std::string clean;
    for (char c : name)
        clean += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return clean;
}

INSTANTIATE_TEST_SUITE_P(Calls, FaultPointTest, ::testing::ValuesIn(kCases), CaseName);

} // namespace

namespace {

class CallRecordTest : public ::testing::Test {
protected:
    CallRecordTest() { platform::testing::SetVirtualCameras({ Camera("Front Camera", 160, 120) }); }
    ~CallRecordTest() override { platform::testing::ResetCameras(); }
    platform::testing::FaultScope faults_;
};

// Adds a faulted mark to each recorded name, so one vector comparison checks both the order of the
// calls and which of them failed.
std::vector<std::string> NamesOf(const std::vector<platform::testing::RecordedCall>& calls) {
    std::vector<std::string> names;
    for (const platform::testing::RecordedCall& call : calls)
        names.push_back(call.Name() + (call.faulted ? " faulted" : ""));
    return names;
}

TEST_F(CallRecordTest, KeepsTheCallsInTheOrderMadeAndMarksTheFaultedOnes) {
    Objects objects;
    platform::testing::ClearRecordedCalls();
    // With 2 the Reset fault skips the first Reset and hits the second, as the expected record
    // shows; the Next fault, set without it, hits the first Next.
    platform::testing::InjectFault("IEnumMoniker::Reset", kInjected, { u"", 2 });
    platform::testing::InjectFault("IEnumMoniker::Next", kInjected);
    Ref<IMoniker> moniker;
    objects.enumeration->Reset();
    objects.enumeration->Next(1, moniker.receive(), nullptr);
    objects.enumeration->Reset();
    Ref<IBaseFilter> grabber;
    // Creating the grabber is recorded as a CoCreateInstance and a QueryInterface for
    // IID_IBaseFilter, each named with its argument.
    Create(CLSID_SampleGrabber, grabber);
    objects.preview.graph->AddFilter(grabber.get(), u"Second Grabber");
    CoInitialize(nullptr);
    CoUninitialize();
    EXPECT_EQ(NamesOf(platform::testing::RecordedCalls()),
        (std::vector<std::string> { "IEnumMoniker::Reset", "IEnumMoniker::Next faulted",
            "IEnumMoniker::Reset faulted", "CoCreateInstance(CLSID_SampleGrabber)",
            "QueryInterface(IID_IBaseFilter)", "IGraphBuilder::AddFilter(Second Grabber)",
            "CoInitialize", "CoUninitialize" }));
    // The list starts after the last faulted call, here the second Reset, and carries no faulted
    // marks.
    EXPECT_EQ(platform::testing::CallsAfterTheFault(),
        (std::vector<std::string> { "CoCreateInstance(CLSID_SampleGrabber)",
            "QueryInterface(IID_IBaseFilter)", "IGraphBuilder::AddFilter(Second Grabber)",
            "CoInitialize", "CoUninitialize" }));
    platform::testing::ClearRecordedCalls();
    EXPECT_TRUE(platform::testing::RecordedCalls().empty());
    // Both Reset calls are still counted after the record was emptied.
    EXPECT_EQ(platform::testing::CallCount("IEnumMoniker::Reset"), 2); // counts stay
}

TEST_F(CallRecordTest, AnObserverRunsBeforeTheCallDoesItsWorkUntilTheFaultsAreCleared) {
    std::vector<bool> initialisedWhenObserved;
    platform::testing::ObserveCall(
        "CoUninitialize", [&] { initialisedWhenObserved.push_back(CoIsInitialized()); });
    CoInitialize(nullptr);
    CoUninitialize();
    platform::testing::ClearFaults();
    CoInitialize(nullptr);
    CoUninitialize();
    EXPECT_EQ(initialisedWhenObserved, std::vector<bool> { true });
}

} // namespace
