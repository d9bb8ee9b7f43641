#include "platform/window/command_line.h"

#include <algorithm>
#include <cstdio>

#include <QCommandLineParser>
#include <QStringList>

namespace platform::window {
namespace {

constexpr int kUsageError = 2;

// The toolkit's own options, which it reads when the application object is made; accepted here so
// that they are not unknown, and kept out of the option list but for the two most used.
struct ToolkitOption {
    const char* name;
    const char* value; // nullptr: a flag
    const char* meaning; // nullptr: not listed
};

constexpr ToolkitOption kToolkitOptions[] = {
    { "platform", "name", "Qt's platform plugin (xcb, wayland, offscreen)." },
    { "display", "display", "The X server to use (xcb platform), as in $DISPLAY." },
    { "platformpluginpath", "path", nullptr },
    { "platformtheme", "name", nullptr },
    { "plugin", "name", nullptr },
    { "qmljsdebugger", "value", nullptr },
    { "qwindowgeometry", "geometry", nullptr },
    { "qwindowicon", "icon", nullptr },
    { "qwindowtitle", "title", nullptr },
    { "session", "session", nullptr },
    { "style", "style", nullptr },
    { "stylesheet", "file", nullptr },
    { "geometry", "geometry", nullptr },
    { "name", "name", nullptr },
    { "title", "title", nullptr },
    { "visual", "visual", nullptr },
    { "reverse", nullptr, nullptr },
    { "widgetcount", nullptr, nullptr },
    { "nograb", nullptr, nullptr },
    { "dograb", nullptr, nullptr },
    { "sync", nullptr, nullptr },
};

void AddToolkitOptions(QCommandLineParser& parser) {
    for (const ToolkitOption& known : kToolkitOptions) {
        QCommandLineOption option(QString::fromLatin1(known.name));
        if (known.value)
            option.setValueName(QString::fromLatin1(known.value));
        if (known.meaning)
            option.setDescription(QString::fromUtf8(known.meaning));
        else
            option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

// Lines of the option list's width, as Qt wraps its own.
constexpr size_t kLineWidth = 79;

// `text` in lines of at most kLineWidth, the first after `head`, the others indented as far.
std::string Wrapped(const std::string& head, const std::string& text) {
    std::string out = head;
    size_t column = head.size();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string word = text.substr(start, end - start);
        if (column > head.size() && column + 1 + word.size() > kLineWidth) {
            out += "\n" + std::string(head.size(), ' ');
            column = head.size();
        } else if (column > head.size()) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        start = end + 1;
    }
    return out + "\n";
}

std::string EnvironmentSection(const std::vector<EnvironmentNote>& environment) {
    size_t width = 0;
    for (const EnvironmentNote& note : environment)
        width = std::max(width, note.name.size());
    std::string section = "\nEnvironment:\n";
    for (const EnvironmentNote& note : environment)
        section += Wrapped(
            "  " + note.name + std::string(width - note.name.size() + 2, ' '), note.meaning);
    return section;
}

// The program's name as it was started ("camlark" through the link).
QString ProgramName(const QStringList& arguments) {
    return arguments.isEmpty() ? QStringLiteral("camlark") : arguments.first().section('/', -1);
}

void Print(FILE* stream, const std::string& text) {
    std::fputs(text.c_str(), stream);
    std::fflush(stream);
}

} // namespace

std::optional<int> ReadCommandLine(int argc, char** argv, const CommandLineText& text) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    QCommandLineParser parser;
    // Qt's options are single-dash words ("-platform offscreen"), not bundles of letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QString::fromStdString(text.description));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    AddToolkitOptions(parser);

    const bool parsed = parser.parse(arguments);
    // Without an application object, which would need none of the window system yet, Qt names
    // the program by a placeholder.
    const QString program = ProgramName(arguments);
    const std::string usage
        = parser.helpText().replace(QStringLiteral("<executable_name>"), program).toStdString()
        + EnvironmentSection(text.environment);
    if (!parsed || !parser.positionalArguments().isEmpty()) {
        const QString error = parsed
            ? QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first())
            : parser.errorText();
        const QString program = arguments.isEmpty() ? QString() : arguments.first();
        Print(stderr,
            program.section('/', -1).toStdString() + ": " + error.toStdString() + "\n\n" + usage);
        return kUsageError;
    }
    // --help-all, which Qt adds beside --help, tells the same: Qt's own options are named there.
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        Print(stdout, usage);
        return 0;
    }
    if (parser.isSet(version)) {
        Print(stdout, text.version + "\n");
        return 0;
    }
    return std::nullopt;
}

} // namespace platform::window
