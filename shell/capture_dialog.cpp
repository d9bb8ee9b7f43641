// The main dialog's construction, initialisation, painting, window commands and shutdown.
#include "shell/capture_dialog.h"

#include <cstring>

#include "devices/camera_settings_panel.h"
#include "devices/kept_settings.h"
#include "platform/com/com.h"
#include "platform/window/app.h"
#include "platform/window/background_work.h"
#include "recording/found_takes.h"
#include "resources/resource.h"
#include "shell/about_dialog.h"
#include "shell/error_texts.h"
#include "shell/icon_position.h"

BEGIN_MESSAGE_MAP(CCaptureDialog, CDialog)
ON_WM_SYSCOMMAND()
ON_WM_PAINT()
ON_WM_QUERYDRAGICON()
ON_COMMAND(ID_HELP_ABOUT, OnHelpAbout)
ON_COMMAND(ID_CAPTURE_START, OnCaptureStart)
ON_COMMAND(ID_CAPTURE_STOP, OnCaptureStop)
ON_COMMAND(ID_FILE_EXIT, OnFileExit)
ON_COMMAND(ID_DEVICE_PROPERTIES, OnDeviceProperties)
ON_COMMAND(ID_CAPTURE_SNAPSHOT, OnCaptureSnapshot)
ON_WM_SIZE()
ON_COMMAND(ID_DEVICE_SELECT, OnDeviceSelect)
ON_WM_TIMER()
ON_COMMAND(ID_INTERVAL_START, OnIntervalStart)
ON_COMMAND(ID_INTERVAL_STOP, OnIntervalStop)
ON_COMMAND(ID_INTERVAL_SET, OnIntervalSet)
ON_MESSAGE(WM_GRAPHNOTIFY, OnGraphNotify)
ON_MESSAGE(WM_FOUNDTAKES, OnFoundTakes)
ON_MESSAGE(WM_ENDSESSION, OnEndSession)
ON_COMMAND(ID_DEVICE_FORMAT, OnDeviceFormat)
ON_COMMAND(ID_DEVICE_SETTINGS, OnDeviceSettings)
ON_COMMAND(ID_DEVICE_AUDIO, OnDeviceAudio)
ON_COMMAND(ID_VIEW_FULLSCREEN, OnViewFullScreen)
ON_COMMAND(ID_VIEW_MIRROR, OnViewMirror)
ON_MESSAGE(WM_LBUTTONDBLCLK, OnPictureDoubleClick)
ON_MESSAGE(WM_DEVICECHANGE, OnDeviceChange)
ON_COMMAND(ID_CAPTURE_FORMATS, OnCaptureFormats)
END_MESSAGE_MAP()

CCaptureDialog::CCaptureDialog(CWnd* parent) : CDialog(IDD_CAPTURE_DIALOG, parent) {
    std::memset(&m_mediaType, 0, sizeof(m_mediaType));
    m_hIcon = AfxGetApp() ? AfxGetApp()->LoadIcon(IDR_MAINFRAME) : nullptr;
    m_videoWindow = nullptr;
    m_graph = nullptr;
    m_previewBuilder = nullptr;
    m_mediaControl = nullptr;
    m_mediaEvent = nullptr;
    m_fileSink = nullptr;
    m_grabberFilter = nullptr;
    m_sampleGrabber = nullptr;
    m_deviceFilter = nullptr;
    m_captureBuilder = nullptr;
    m_muxFilter = nullptr;
    m_videoHeight = 0;
    m_videoWidth = 0;
    m_timerId = 0;
    m_selectedDevice = 0;
    m_intervalMs = 500;
    CKeptSettings::Get().Load();
    m_formats = ReadKeptFormats();
}

// Enter ends the dialog without the shutdown of OnCancel; whatever is still held goes here, so that
// the process ends cleanly.
CCaptureDialog::~CCaptureDialog() {
    ReleaseAllReferences();
    m_captureFile.Release();
}

void CCaptureDialog::DoDataExchange(CDataExchange* exchange) {
    CDialog::DoDataExchange(exchange);
}

BOOL CCaptureDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    SetRecordingMenu();
    SetIntervalStateMenu(false);

    if (CMenu* systemMenu = GetSystemMenu(FALSE)) {
        CString aboutText;
        aboutText.LoadString(IDS_ABOUTBOX);
        if (!aboutText.IsEmpty()) {
            systemMenu->AppendMenu(MF_SEPARATOR);
            systemMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, aboutText);
        }
    }
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);

    HRESULT initialized = CoInitialize(nullptr);
    if (initialized != S_OK) {
        ShowError(ComInitializeErrorText(initialized));
        return FALSE;
    }
    // The program's own start offers what earlier runs left unsaved once the window shows.
    if (AfxGetApp() && AfxGetApp()->m_pMainWnd == this)
        PostMessage(WM_FOUNDTAKES);
    WatchCameras();
    return BuildPreviewGraph();
}

void CCaptureDialog::OnSysCommand(UINT id, LPARAM) {
    if ((id & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDialog about;
        about.DoModal();
    } else {
        Default();
    }
}

void CCaptureDialog::OnPaint() {
    if (!IsIconic()) {
        Default();
        return;
    }
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
    RECT client;
    GetClientRect(&client);
    IconPosition at = CentredIconPosition(client.right - client.left, client.bottom - client.top,
        GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
    dc.DrawIcon(at.x, at.y, m_hIcon);
}

HCURSOR CCaptureDialog::OnQueryDragIcon() {
    return static_cast<HCURSOR>(m_hIcon);
}

void CCaptureDialog::OnSize(UINT, int, int) {
    if (m_videoHeight > 0 && m_videoWidth > 0)
        Default();
}

void CCaptureDialog::OnHelpAbout() {
    CAboutDialog about;
    about.DoModal();
}

// The window system's session ends (its X server gone) and the process with it, from inside the
// modal loop: nothing after this message runs, so the take is finished now. Where the take is
// comes first: the video window's own connection to the server may end the process as the graph
// stops, once the take is finished.
LRESULT CCaptureDialog::OnEndSession(WPARAM ending, LPARAM) {
    if (!ending)
        return 0;
    m_captureFile.Release();
    if (m_mediaControl)
        m_mediaControl->Stop();
    return 0;
}

void CCaptureDialog::OnFileExit() {
    OnCancel();
}

void CCaptureDialog::OnCancel() {
    // Stop's copy runs in a loop below this one and goes back to the graph when it is done: the
    // program ends after it, with the take saved.
    if (platform::window::BackgroundWorkRunning()) {
        platform::window::EndProgramAfterBackgroundWork();
        return;
    }
    SafeRelease(&m_sampleGrabber);
    SafeRelease(&m_grabberFilter);
    if (m_mediaControl) {
        m_mediaControl->Stop();
        SafeRelease(&m_mediaControl);
    }
    SafeRelease(&m_previewBuilder);
    ReleaseAllReferences();
    CoUninitialize();
    CDialog::OnCancel();
}

// Releases every reference the dialog still holds and the connected format block. The graph goes
// last, so that nothing outlives it.
void CCaptureDialog::ReleaseAllReferences() {
    StopWatchingCameras();
    m_settingsPanel.reset();
    SafeRelease(&m_sampleGrabber);
    SafeRelease(&m_grabberFilter);
    SafeRelease(&m_mediaControl);
    SafeRelease(&m_mediaEvent);
    SafeRelease(&m_previewBuilder);
    SafeRelease(&m_videoWindow);
    SafeRelease(&m_fileSink);
    SafeRelease(&m_compressor);
    SafeRelease(&m_muxFilter);
    SafeRelease(&m_soundFilter);
    SafeRelease(&m_captureBuilder);
    SafeRelease(&m_deviceFilter);
    SafeRelease(&m_graph);
    FreeMediaType(m_mediaType);
}

void CCaptureDialog::SetRecordingMenu() {
    CMenu* menu = GetMenu();
    if (!menu)
        return;
    bool recording = m_captureFile.IsRecording();
    bool stoppable = recording || m_captureFile.IsUnsaved();
    menu->EnableMenuItem(ID_CAPTURE_START, MF_BYCOMMAND | (recording ? MF_GRAYED : MF_ENABLED));
    menu->EnableMenuItem(ID_CAPTURE_STOP, MF_BYCOMMAND | (stoppable ? MF_ENABLED : MF_GRAYED));
    // A take has one mode.
    menu->EnableMenuItem(ID_DEVICE_FORMAT, MF_BYCOMMAND | (recording ? MF_GRAYED : MF_ENABLED));
}

void CCaptureDialog::SetIntervalStateMenu(bool running) {
    CMenu* menu = GetMenu();
    if (!menu)
        return;
    menu->EnableMenuItem(ID_INTERVAL_START, MF_BYCOMMAND | (running ? MF_GRAYED : MF_ENABLED));
    menu->EnableMenuItem(ID_INTERVAL_STOP, MF_BYCOMMAND | (running ? MF_ENABLED : MF_GRAYED));
}
