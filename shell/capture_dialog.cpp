// The main dialog's construction, initialisation, painting, window commands and shutdown.
#include "shell/capture_dialog.h"

#include <cstring>

#include "devices/kept_settings.h"
#include "platform/com/com.h"
#include "platform/window/app.h"
#include "recording/capture_file_cleanup.h"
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
ON_COMMAND(ID_DEVICE_FORMAT, OnDeviceFormat)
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
    ReserveCaptureFileName();
    CKeptSettings::Get().Load();
}

// Enter ends the dialog without the shutdown of OnCancel; whatever is still held goes here, so that
// the process ends cleanly.
CCaptureDialog::~CCaptureDialog() {
    ReleaseAllReferences();
    ReleaseCaptureFile(m_captureFile);
}

void CCaptureDialog::DoDataExchange(CDataExchange* exchange) {
    CDialog::DoDataExchange(exchange);
}

BOOL CCaptureDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    SetGraphStateMenu(false);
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

void CCaptureDialog::OnFileExit() {
    OnCancel();
}

void CCaptureDialog::OnCancel() {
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
    SafeRelease(&m_sampleGrabber);
    SafeRelease(&m_grabberFilter);
    SafeRelease(&m_mediaControl);
    SafeRelease(&m_mediaEvent);
    SafeRelease(&m_previewBuilder);
    SafeRelease(&m_videoWindow);
    SafeRelease(&m_fileSink);
    SafeRelease(&m_muxFilter);
    SafeRelease(&m_captureBuilder);
    SafeRelease(&m_deviceFilter);
    SafeRelease(&m_graph);
    FreeMediaType(m_mediaType);
}

void CCaptureDialog::SetGraphStateMenu(bool recording) {
    CMenu* menu = GetMenu();
    if (!menu)
        return;
    menu->EnableMenuItem(ID_CAPTURE_START, MF_BYCOMMAND | (recording ? MF_GRAYED : MF_ENABLED));
    menu->EnableMenuItem(ID_CAPTURE_STOP, MF_BYCOMMAND | (recording ? MF_ENABLED : MF_GRAYED));
    // A take has one mode.
    menu->EnableMenuItem(ID_DEVICE_FORMAT, MF_BYCOMMAND | (recording ? MF_GRAYED : MF_ENABLED));
}

void CCaptureDialog::SetTakeEndedMenu() {
    CMenu* menu = GetMenu();
    if (!menu)
        return;
    menu->EnableMenuItem(ID_CAPTURE_START, MF_BYCOMMAND | MF_ENABLED);
    menu->EnableMenuItem(ID_CAPTURE_STOP, MF_BYCOMMAND | MF_ENABLED);
    menu->EnableMenuItem(ID_DEVICE_FORMAT, MF_BYCOMMAND | MF_ENABLED);
}

void CCaptureDialog::SetIntervalStateMenu(bool running) {
    CMenu* menu = GetMenu();
    if (!menu)
        return;
    menu->EnableMenuItem(ID_INTERVAL_START, MF_BYCOMMAND | (running ? MF_GRAYED : MF_ENABLED));
    menu->EnableMenuItem(ID_INTERVAL_STOP, MF_BYCOMMAND | (running ? MF_ENABLED : MF_GRAYED));
}
