/*
 * Supplies the text that ReadCommandLine prints for --help and --version: a heading line, a
 * paragraph about the program, and the environment variables the program reads, each paired with
 * what it sets.
 */
#include "shell/command_line_text.h"

#include "resources/version.h"

platform::window::CommandLineText CamlarkCommandLineText() {
    // The heading joins the product name and version macros with one space by literal
    // concatenation at compile time; the description's lines carry their own line breaks, and each
    // variable entry is a name followed by a one-line meaning, so the variables are listed in the
    // order written here.
    return {
        CAMLARK_PRODUCT_NAME " " CAMLARK_VERSION,
        "Shows the live picture of a camera, saves snapshots as BMP files, one or one every set\n"
        "interval, and records the camera into an AVI file, from V4L2 and PipeWire cameras.\n"
        "Device > Format and Device > Settings choose a camera's mode and controls, kept for\n"
        "the next time. Qt's own options (such as -platform and -display) are accepted too;\n"
        "--help-all lists them. Exit status: 0, 1 without a window system, 2 on a usage error.",
        {
            { "CAMLARK_VIRTUAL_CAMERAS",
                "virtual cameras listed after the V4L2 ones: "
                "'name=N,size=WxH,fps=F,pattern=P;...'" },
            { "CAMLARK_VIRTUAL_MICROPHONES",
                "virtual microphones listed after the machine's: "
                "'name=N,rate=R,channels=C,wave=sine|ticks|silence,freq=F;...'" },
            { "CAMLARK_CAMERA_PATH",
                "how a camera there both through V4L2 and PipeWire is read: auto, pipewire, v4l2" },
            { "TMPDIR", "where a recording's take folder is made (else /var/tmp)" },
            { "XDG_CONFIG_HOME",
                "where camlark/cameras.conf keeps each camera's format and settings "
                "(else ~/.config)" },
            { "CAMLARK_EMULATED_V4L2",
                "emulated UVC cameras, read only when the emulator library is preloaded" },
            { "CAMLARK_EMULATED_V4L2_STATE", "the folder the emulated cameras' processes share" },
            { "DISPLAY", "the X server to show the window on" },
            { "WAYLAND_DISPLAY", "with DISPLAY set as well, the window goes through XWayland" },
            { "QT_QPA_PLATFORM", "Qt's platform plugin, as -platform" },
            { "XDG_RUNTIME_DIR", "the folder Qt keeps its runtime files in" },
        },
    };
}
