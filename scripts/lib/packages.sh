# shellcheck shell=bash disable=SC2034  # sourced; the package lists are used by the scripts
# Debian package helpers shared by scripts/run and scripts/test (sourced, not run).

# Prints the named packages that dpkg does not list as installed, one a line.
camlark_missing_packages() {
    local installed package
    installed=$(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "$@" 2>/dev/null |
        awk '$2 == "installed" { print $1 }')
    for package in "$@"; do
        grep -qxF "$package" <<<"$installed" || printf '%s\n' "$package"
    done
}

# Runs a command as root: directly when we are root, else through sudo.
camlark_as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    elif command -v sudo >/dev/null 2>&1; then
        sudo "$@"
    else
        echo "camlark: need root or sudo to run: $*" >&2
        return 1
    fi
}

# Installs whichever of the named packages are missing. Does nothing, and asks apt nothing, when all
# are present.
camlark_install_packages() {
    local missing
    missing=$(camlark_missing_packages "$@")
    [ -n "$missing" ] || return 0
    # shellcheck disable=SC2086  # one word per package
    echo "camlark: installing missing packages:" $missing
    camlark_as_root apt-get update -qq
    # shellcheck disable=SC2086
    camlark_as_root env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq --no-install-recommends $missing
}

# What building Camlark needs.
CAMLARK_BUILD_PACKAGES=(
    cmake ninja-build g++ pkg-config python3
    qt6-base-dev qt6-l10n-tools
    libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev libglib2.0-dev libx11-dev libxcb1-dev
    libyuv-dev libpng-dev libjpeg-dev
    gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-x gstreamer1.0-pipewire
    gstreamer1.0-alsa gstreamer1.0-pulseaudio gstreamer1.0-plugins-bad gstreamer1.0-plugins-ugly
    fonts-dejavu-core
)

# What the tests and benchmarks need beyond the build: the test frameworks, the readers that check
# the files Camlark writes, an X server for the tests that want one and two window managers to run
# on it (the picture's window under each), a headless Wayland
# compositor with XWayland for the video window's test there, the validators of the installed
# tree (desktop entry, AppStream data, manual page, the scalable icon's renderer), and a PipeWire of
# the tests' own (a session bus, the daemon, its session manager and pw-cli) for the cameras it
# offers.
CAMLARK_TEST_PACKAGES=(
    libgtest-dev libgmock-dev libbenchmark-dev libjpeg-dev libxcb1-dev
    gstreamer1.0-tools ffmpeg imagemagick qt6-translations-l10n
    xvfb xauth openbox metacity
    weston xwayland
    desktop-file-utils appstream groff-base librsvg2-bin
    dbus-daemon pipewire pipewire-bin wireplumber gstreamer1.0-pipewire
)

# What building and checking the Debian package needs beyond the build.
CAMLARK_PACKAGE_PACKAGES=(debhelper dpkg-dev fakeroot lintian)

# What the emulated V4L2 cameras need beyond the build: the JPEG encoder of their MJPEG frames.
CAMLARK_EMULATOR_PACKAGES=(libjpeg-dev)

# What running Camlark on a machine without a display needs: a virtual X server and a screenshot.
CAMLARK_HEADLESS_PACKAGES=(xvfb imagemagick)

# What scripts/screenshots needs: a virtual X server, a window manager, a hand on its keyboard and
# ImageMagick to take and check the pictures.
CAMLARK_SCREENSHOT_PACKAGES=(xvfb openbox xdotool x11-utils imagemagick)

# What the format check needs: the clang-format of Debian 12, whose style the tree follows.
CAMLARK_FORMAT_PACKAGES=(clang-format)
