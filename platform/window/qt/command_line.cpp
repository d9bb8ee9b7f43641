/*
 * Reads the command line with Qt's parser before any application object exists. It registers help,
 * version and the toolkit's own options so that they are accepted, and builds one usage text: Qt's
 * help with the program's name put in, followed by an environment section. A parse error or a
 * positional argument prints the error and usage to stderr and gives 2. Help, help-all and version
 * print to stdout and give 0. Otherwise nothing is returned and the program goes on.
 */
#include "platform/window/command_line.h"

#include <algorithm>
#include <cstdio>

#include <QCommandLineParser>
#include <QStringList>

namespace platform::window {
namespace {

// Returned for a bad command line, so that it stays apart from the 0 given after help or version
// output.
constexpr int kUsageError = 2;

// The toolkit's own options, which it reads when the application object is made; accepted here so
// that they are not unknown. --help lists the two most used, --help-all all of them.
struct ToolkitOption {
    const char* name;
    const char* value; // nullptr: a flag
    const char* meaning;
    bool inHelp;
};

// ToolkitSection pairs each entry with its printed head by index, so the two must follow one
// order. Only platform and display have inHelp set.
constexpr ToolkitOption kToolkitOptions[] = {
    { "platform", "name", "Qt's platform plugin (xcb, wayland, offscreen).", true },
    { "display", "display", "The X server to use (xcb platform), as in $DISPLAY.", true },
    { "platformpluginpath", "path", "A folder to look for platform plugins in.", false },
    { "platformtheme", "name", "The platform theme to use.", false },
    { "plugin", "name", "A further plugin to load, such as an input plugin.", false },
    { "qmljsdebugger", "value", "Starts the QML/JavaScript debugger.", false },
    { "qwindowgeometry", "geometry", "The first window's geometry, as WxH+X+Y.", false },
    { "qwindowicon", "icon", "The windows' default icon.", false },
    { "qwindowtitle", "title", "The first window's title.", false },
    { "session", "session", "The session to restore.", false },
    { "style", "style", "The widget style, such as Fusion.", false },
    { "stylesheet", "file", "A style sheet for the widgets.", false },
    { "geometry", "geometry", "As -qwindowgeometry (xcb platform).", false },
    { "name", "name", "The windows' instance name (xcb platform).", false },
    { "title", "title", "As -qwindowtitle (xcb platform).", false },
    { "visual", "visual", "The X visual to use, such as TrueColor (xcb platform).", false },
    { "reverse", nullptr, "Lays the windows out from right to left.", false },
    { "widgetcount", nullptr, "Tells at the end how many widgets were left.", false },
    { "nograb", nullptr, "Never grabs the mouse or the keyboard (xcb platform).", false },
    { "dograb", nullptr, "Grabs them even under a debugger (xcb platform).", false },
    { "sync", nullptr, "Talks to the X server synchronously, for debugging (xcb platform).",
        false },
};

void AddToolkitOptions(QCommandLineParser& parser) {
    for (const ToolkitOption& known : kToolkitOptions) {
        QCommandLineOption option(QString::fromLatin1(known.name));
        // An option with a value name takes an argument; one without is a flag.
        if (known.value)
            option.setValueName(QString::fromLatin1(known.value));
        option.setDescription(QString::fromUtf8(known.meaning));
        // Hidden options are still parsed; only the listing in parser.helpText() leaves them out.
        if (!known.inHelp)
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
        // Consecutive spaces give empty words, and each of these still adds its separating space,
        // so runs of spaces are kept.
        size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string word = text.substr(start, end - start);
        // A word that would pass kLineWidth starts a new line indented to the head's width, unless
        // it is the first on its line, so an overlong word is kept whole. E.g. at column 76 a
        // three-letter word needs 76 + 1 + 3 = 80 > 79 and wraps.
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
    // Each name is padded to the longest one plus two spaces, so all meanings start in one column.
    // E.g. with HOME and DISPLAY the width is 7, and HOME gets 5 spaces.
    size_t width = 0;
    for (const EnvironmentNote& note : environment)
        width = std::max(width, note.name.size());
    std::string section = "\nEnvironment:\n";
    for (const EnvironmentNote& note : environment)
        section += Wrapped(
            "  " + note.name + std::string(width - note.name.size() + 2, ' '), note.meaning);
    return section;
}

// Every option of the toolkit's, for --help-all.
std::string ToolkitSection() {
    std::vector<std::string> heads;
    size_t width = 0;
    for (const ToolkitOption& known : kToolkitOptions) {
        // A head reads like "-display <display>", or just "-reverse" for a flag, and is padded
        // like the environment names.
        heads.push_back(std::string("-") + known.name
            + (known.value ? std::string(" <") + known.value + ">" : std::string()));
        width = std::max(width, heads.back().size());
    }
    std::string section = "\nQt options:\n";
    for (size_t i = 0; i < heads.size(); ++i)
        section += Wrapped("  " + heads[i] + std::string(width - heads[i].size() + 2, ' '),
            kToolkitOptions[i].meaning);
    return section;
}

// The program's name as it was started ("camlark" through the link).
QString ProgramName(const QStringList& arguments) {
    // Only the part after the last slash is kept, so "/usr/bin/camlark" gives "camlark".
    return arguments.isEmpty() ? QStringLiteral("camlark") : arguments.first().section('/', -1);
}

void Print(FILE* stream, const std::string& text) {
    std::fputs(text.c_str(), stream);
    // Flushed at once so that the text is written out before the function returns.
    std::fflush(stream);
}

} // namespace

std::optional<int> ReadCommandLine(int argc, char** argv, const CommandLineText& text) {
    QStringList arguments;
    // Read in the local 8-bit encoding, in which the system passes arguments.
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    QCommandLineParser parser;
    // Qt's options are single-dash words ("-platform offscreen"), not bundles of letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QString::fromStdString(text.description));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    AddToolkitOptions(parser);

    // parse() only records an error, unlike process(), which would print and exit, so the error
    // can be shown together with the usage below.
    const bool parsed = parser.parse(arguments);
    // Without an application object, which would need none of the window system yet, Qt names
    // the program by a placeholder.
    const QString program = ProgramName(arguments);
    // Built before any outcome is chosen, since an error, --help and --help-all all print it.
    const std::string usage
        = parser.helpText().replace(QStringLiteral("<executable_name>"), program).toStdString()
        + EnvironmentSection(text.environment);
    // The program takes no positional arguments, so any one of them is an error; only the first is
    // named.
    if (!parsed || !parser.positionalArguments().isEmpty()) {
        const QString error = parsed
            ? QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first())
            : parser.errorText();
        // Unlike ProgramName, an empty argument list gives an empty name here rather than
        // "camlark".
        const QString program = arguments.isEmpty() ? QString() : arguments.first();
        Print(stderr,
            program.section('/', -1).toStdString() + ": " + error.toStdString() + "\n\n" + usage);
        return kUsageError;
    }
    // The order of these checks decides when several options are given: --help comes before
    // --help-all, which comes before --version.
    if (parser.isSet(help)) {
        Print(stdout, usage);
        return 0;
    }
    if (parser.isSet(QStringLiteral("help-all"))) {
        Print(stdout, usage + ToolkitSection());
        return 0;
    }
    if (parser.isSet(version)) {
        Print(stdout, text.version + "\n");
        return 0;
    }
    // Nothing was printed, and the caller goes on to start the program.
    return std::nullopt;
}

} // namespace platform::window
