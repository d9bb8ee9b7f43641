/*
 * Holds the toolkit's platform messages while the application object is made, so that a failure to
 * open a window system ends in one readable line. The constructor fills the file-scope `watch` and
 * installs `Hold` as the message handler. `Hold` keeps every message whose category starts with
 * "qt.qpa" and passes the others to the handler it replaced. On a fatal message it builds the line
 * from the held notes with `DisplayFailureLine`, runs `report`, prints the line and exits with
 * status 1. The destructor puts the earlier handler back and replays the held notes through it, in
 * order.
 */
#include "platform/window/qt/display_failure.h"

#include <cstdio>
#include <optional>
#include <unistd.h>
#include <utility>

#include <QString>
#include <QtGlobal>

namespace platform::window {
namespace {

constexpr const char* kPluginMissing = "Could not find the Qt platform plugin \"";
constexpr const char* kXcbCategory = "qt.qpa.xcb";
constexpr const char* kNoConnection = "could not connect to display";

struct Watch {
    QtMessageHandler previous = nullptr;
    std::string display;
    void (*report)() = nullptr;
    std::vector<std::pair<QtMsgType, ToolkitNote>> held;

    std::vector<ToolkitNote> Notes() const {
        std::vector<ToolkitNote> notes;
        for (const auto& [type, note] : held)
            notes.push_back(note);
        return notes;
    }
};

std::optional<Watch> watch;

bool StartsWith(const std::string& text, const std::string& start) {
    // Matches only at position 0, so StartsWith("qt.qpa.xcb", "qt.qpa") is true and a "qt.qpa"
    // found later in the text is not.
    return text.rfind(start, 0) == 0;
}

// The plugin a "could not find" note names; empty for any other note.
std::string MissingPlugin(const ToolkitNote& note) {
    if (!StartsWith(note.text, kPluginMissing))
        return {};
    // For a note `Could not find the Qt platform plugin "wayland" in ""`, the search starts just
    // past the prefix and stops at the next quote, giving "wayland"; with no closing quote the
    // result is empty.
    const size_t start = std::char_traits<char>::length(kPluginMissing);
    const size_t end = note.text.find('"', start);
    return end == std::string::npos ? std::string() : note.text.substr(start, end - start);
}

bool IsPlatformNote(const char* category) {
    return category != nullptr && StartsWith(category, "qt.qpa");
}

void Hold(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // The line is written and the process ends here, before the handler returns to the toolkit.
    if (type == QtFatalMsg) {
        const std::string line = DisplayFailureLine(watch->display, watch->Notes());
        if (watch->report != nullptr)
            watch->report();
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
        // The toolkit is half made: nothing of it may run again, its static objects included.
        _exit(1);
    }
    // Notes are held with their type so the destructor can replay them at the same level; a
    // message of another category goes straight on, and is not shown when there is no earlier
    // handler.
    if (IsPlatformNote(context.category))
        watch->held.push_back({ type, { context.category, message.toStdString() } });
    else if (watch->previous != nullptr)
        watch->previous(type, context, message);
}

} // namespace

std::string DisplayFailureLine(const std::string& display, const std::vector<ToolkitNote>& notes) {
    std::string line = "camlark: cannot open the display";
    std::vector<std::string> reasons;
    bool unreachable = false;
    for (const ToolkitNote& note : notes) {
        const std::string plugin = MissingPlugin(note);
        if (!plugin.empty())
            reasons.push_back("Qt's platform plugin \"" + plugin + "\" is not installed");
        unreachable |= note.category == kXcbCategory && StartsWith(note.text, kNoConnection);
    }
    // With display ":1" and one xcb note "could not connect to display :1", the line gets " :1"
    // and no reason. The fallback to the last note's text applies only when the display was
    // reachable and no plugin was named.
    if (unreachable)
        line += display.empty() ? " (DISPLAY is not set)" : " " + display;
    else if (reasons.empty() && !notes.empty())
        reasons.push_back(notes.back().text);
    // The first reason follows ": " and each later one follows "; ".
    for (size_t i = 0; i < reasons.size(); ++i)
        line += (i == 0 ? ": " : "; ") + reasons[i];
    return line;
}

DisplayFailureWatch::DisplayFailureWatch(const std::string& display, void (*report)()) {
    // `watch` is filled before `Hold` is installed, because `Hold` reads it unchecked from the
    // first message on.
    watch.emplace(Watch { nullptr, display, report, {} });
    watch->previous = qInstallMessageHandler(Hold);
}

DisplayFailureWatch::~DisplayFailureWatch() {
    // The earlier handler is restored before the replay, so replayed notes reach it instead of
    // `Hold` appending them to `held` while `held` is being walked.
    qInstallMessageHandler(watch->previous);
    for (const auto& [type, note] : watch->held) {
        // Only the category survives the replay; the file, line and function are null.
        const QMessageLogContext context(nullptr, 0, nullptr, note.category.c_str());
        qt_message_output(type, context, QString::fromStdString(note.text));
    }
    watch.reset();
}

} // namespace platform::window
