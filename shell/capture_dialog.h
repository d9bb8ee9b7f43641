// The main dialog: the application's one window, owner of the live picture and of every interface
// reference, and receiver of every menu command.
#pragma once

#include <memory>
#include <string>

#include "devices/kept_formats.h"
#include "platform/media/device_change.h"
#include "platform/media/devices.h"
#include "platform/media/filters.h"
#include "platform/window/dialog.h"
#include "recording/take.h"
#include "stills/interval_failures.h"

class CCameraSettingsPanel;

// Posted by the graph each time it queues an event (IMediaEventEx::SetNotifyWindow).
constexpr UINT WM_GRAPHNOTIFY = WM_APP + 1;

class CCaptureDialog : public CDialog {
public:
    explicit CCaptureDialog(CWnd* parent = nullptr);
    ~CCaptureDialog() override;

    // Shows `text` in a message box owned by this dialog, captioned with the application's name,
    // with a single OK button and no icon.
    void ShowError(const CString& text);

    // Turn a failed result of a family of calls into a message; 0 shows nothing.
    void ReportCreateInstanceError(HRESULT code);
    void ReportAddFilterError(HRESULT code);
    void ReportSetFiltergraphError(HRESULT code);
    void ReportVideoWindowError(HRESULT code);

    // Reads the three strings of one device into the device fields; returns its friendly name.
    CString ReadDeviceInfo(IPropertyBag* propertyBag);
    // Rebuilds m_deviceNames from a fresh enumeration of the video-input devices.
    void RefreshDeviceList();

    // Builds the preview graph for the first device and runs it; true when the preview runs.
    bool BuildPreviewGraph();
    // Sets the graph running, waiting when it needs time; true when it is taken to be running.
    bool RunGraph();
    // Replaces the whole graph by one for the device at m_selectedDevice; true when its picture
    // runs.
    bool RebuildPreviewGraph();
    // Writes the newest frame as a picture file (BMP, PNG or JPEG, as Capture › Formats chose) to
    // `path`; an empty path asks the user for a name and type.
    void SaveSnapshot(CString path);
    // Tells `text` when an interval snapshot fails, once for each `cause` and start of interval
    // capture; the ticks go on meanwhile.
    void TellIntervalFailure(const CString& cause, const CString& text);

    AM_MEDIA_TYPE m_mediaType;
    CString m_friendlyName;
    CString m_description;
    CString m_devicePath;
    LONG m_videoHeight;
    LONG m_videoWidth;
    int32_t m_selectedDevice;
    IVideoWindow* m_videoWindow;
    IGraphBuilder* m_graph;
    ICaptureGraphBuilder2* m_previewBuilder;
    IMediaControl* m_mediaControl;
    IMediaEventEx* m_mediaEvent;
    IFileSinkFilter* m_fileSink;
    IBaseFilter* m_grabberFilter;
    ISampleGrabber* m_sampleGrabber;
    IBaseFilter* m_deviceFilter;
    ICaptureGraphBuilder2* m_captureBuilder;
    IBaseFilter* m_muxFilter;
    // The H.264 compressor between the camera and the multiplexer, while an H.264 take records.
    IBaseFilter* m_compressor = nullptr;
    UINT m_timerId;
    // The take, its name reserved at each Start.
    CTake m_captureFile;
    CString m_snapshotFolder;
    HICON m_hIcon;
    CStringArray m_deviceNames;
    int32_t m_intervalMs;
    // The friendly name of the camera the graph reads; the device strings may describe another.
    CString m_graphCamera;
    // Set once that camera stopped working: the graph does not run on it again.
    bool m_cameraFailed = false;
    // The key the shown camera's kept settings are filed under.
    CString m_cameraKey;
    // The registration for cameras that come and go, and whether one is being shown meanwhile.
    HDEVNOTIFY m_deviceNotify = nullptr;
    bool m_cameraReturning = false;
    // Set while the box that tells the camera stopped working is open.
    bool m_cameraLossTold = false;
    // The failed interval snapshots told since interval capture started.
    CIntervalFailures m_intervalFailures;
    // The path the shown camera's property store gives, which its own microphone is matched by.
    CString m_cameraPath;
    // The take's microphone, while a recording branch has one, and its name.
    IBaseFilter* m_soundFilter = nullptr;
    CString m_soundName;
    // Device › Settings, while it is open; it goes with the graph.
    std::unique_ptr<CCameraSettingsPanel> m_settingsPanel;
    // What recordings and pictures are saved as (Capture › Formats), kept for the program.
    KeptFormats m_formats;

protected:
    void DoDataExchange(CDataExchange* exchange) override;
    BOOL OnInitDialog() override;
    void OnCancel() override;

    void OnSysCommand(UINT id, LPARAM param);
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnHelpAbout();
    void OnCaptureStart();
    void OnCaptureStop();
    void OnFileExit();
    void OnDeviceProperties();
    void OnCaptureSnapshot();
    void OnSize(UINT type, int cx, int cy);
    void OnDeviceSelect();
    void OnTimer(UINT_PTR timerId);
    void OnIntervalStart();
    void OnIntervalStop();
    void OnIntervalSet();
    LRESULT OnGraphNotify(WPARAM wParam, LPARAM lParam);
    LRESULT OnEndSession(WPARAM ending, LPARAM lParam);
    // A camera came or went (preview/camera_return.cpp).
    LRESULT OnDeviceChange(WPARAM event, LPARAM change);
    void WatchCameras();
    void StopWatchingCameras();
    // Shows the camera that came: the first camera, or the one shown before it went.
    void ShowArrivedCamera(bool firstCamera);
    // Offers the takes of earlier runs that were not saved (recording/found_takes.cpp).
    LRESULT OnFoundTakes(WPARAM wParam, LPARAM lParam);
    bool SaveFoundTake(const std::string& take, const CString& title);
    void OnDeviceFormat();
    void OnCaptureFormats();
    void OnDeviceSettings();
    void OnDeviceAudio();
    // Device › Properties' lines on the microphone a take records (devices/microphone_report.cpp).
    CString SoundReportText();
    // View › Full Screen, also a double click on the picture (preview/view_commands.cpp).
    void OnViewFullScreen();
    LRESULT OnPictureDoubleClick(WPARAM wParam, LPARAM lParam);
    // View › Mirror: the preview flipped left to right or back, kept for the camera.
    void OnViewMirror();
    // Mirrors the new renderer's preview as kept for the camera, and checks View › Mirror so.
    void ApplyKeptMirror(IBaseFilter* renderer);
    // Opens Device › Settings for the camera shown now; false when it has no controls. With
    // `place`, the panel goes there and says so when the camera has none.
    bool OpenSettingsPanel(const RECT* place);

    DECLARE_MESSAGE_MAP()

    // Parts shared by the start-up construction and the device switch.
    bool CreatePreviewObjects();
    bool ConnectPreview(IPropertyBag* propertyBag);
    // Binds the camera `moniker` names into the graph and runs its picture in the window, with the
    // kept controls set; false after a reported or quiet failure. `propertyBagFailure` tells a
    // property store that cannot be bound.
    bool ShowCamera(IMoniker* moniker, const OLECHAR* propertyBagFailure);
    bool PlaceVideoWindow();
    // Sets the device filter to the mode kept for its camera, before it is connected.
    void ApplyKeptMode(IPropertyBag* propertyBag);
    // Sets the running camera's controls to those kept for it.
    void ApplyKeptControls();
    // A reset enumerator of the video-input devices; null after a reported failure, and quietly
    // null when there is no device.
    IEnumMoniker* OpenVideoInputDevices();
    void ReleaseGraphReferences();
    // Start and Stop as the take stands: Start greyed while recording, Stop available while
    // recording and while a take waits to be saved.
    void SetRecordingMenu();
    void SetIntervalStateMenu(bool running);
    // What a graph event means for the dialog.
    void OnRecordingStopped(HRESULT result);
    void OnGraphAborted(const CString& reason);
    // Takes a failed recording branch out and lets the preview run again.
    void UndoCaptureStart();
    // Asks what becomes of the unsaved take before a new recording; true when one may start.
    bool SettleUnsavedTake();
    // Capture › Stop: the graph stopped, the take saved where the user says, the graph run again;
    // true when it runs.
    bool StopAndSave();
    // Stop's save: asks for a name and copies the take there.
    void SaveTake();
    void RemoveRecordingBranch();
    // Adds the H.264 compressor at the quality chosen in Capture › Formats; false when it cannot.
    bool AddCompressor();
    void ReleaseAllReferences();
    // The take's sound (recording/take_sound.cpp): false when the user would rather not record
    // without a microphone that cannot be opened.
    bool AddSoundToTake();
    bool AskToRecordWithoutSound(const CString& microphone, const CString& reason);
    void RemoveSoundFromTake();
    // Tells once, at Stop, that the microphone stopped during the take.
    void TellSoundLoss();
};
