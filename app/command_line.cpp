#include "app/command_line.h"

#include "core/application.h"
#include "document/document_commands.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <iterator>
#include <string_view>

namespace tesmora {

namespace {

// The exit status of a command line the program cannot take.
constexpr int kUsageError = 2;

constexpr const char* kUsage = "Usage: tesmora [--] [FILE]\n"
                               "       tesmora --export OUT [--] FILE\n"
                               "       tesmora --help | --version\n";

// A name as the user reads it; bytes that are not UTF-8 show as
// replacement characters.
QString shown(std::string_view name) { return QFile::decodeName(QByteArray(name.data(), qsizetype(name.size()))); }

int usageError(const QString& problem)
{
    QTextStream err(stderr);
    err << "tesmora: " << problem << '\n' << kUsage;
    return kUsageError;
}

QString unexpected(std::string_view argument)
{
    return QStringLiteral("unexpected argument '%1'").arg(shown(argument));
}

// A word that starts with "-" and is more than that; "-" alone is a name.
bool isOption(std::string_view arg) { return arg.size() > 1 && arg.front() == '-'; }

// Whether an argument asks for something the window has no part in. Only
// these make the command line parsed before the window opens, so the
// toolkit's own options reach it as they always have.
bool needsNoWindow(std::string_view arg)
{
    for (std::string_view option : {"-h", "--help", "--help-all", "-v", "--version", "--export"}) {
        if (arg == option || (arg.starts_with(option) && arg.size() > option.size() && arg[option.size()] == '='))
            return true;
    }
    return false;
}

// The toolkit's options that take the next argument as their value, as Qt
// and its X11 platform read them; either spelling, "-name" or "--name".
// Their values are not files to open.
bool takesValue(std::string_view arg)
{
    if (arg.starts_with("--"))
        arg.remove_prefix(1);
    static constexpr std::string_view kOptions[] = {"-platform", "-platformpluginpath", "-platformtheme", "-plugin",
        "-qwindowgeometry", "-geometry", "-qwindowtitle", "-title", "-qwindowicon", "-icon", "-session", "-style",
        "-stylesheet", "-display", "-name", "-visual"};
    return std::find(std::begin(kOptions), std::end(kOptions), arg) != std::end(kOptions);
}

// The files and the OUT of an --export command line the parser accepted,
// as their bytes: every option left is one of the parser's own.
struct ExportArguments {
    std::string out;
    std::vector<std::string> files;
};

ExportArguments exportArguments(int argc, char* argv[])
{
    constexpr std::string_view kExportIs = "--export=";
    ExportArguments result;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--") {
            result.files.insert(result.files.end(), argv + i + 1, argv + argc);
            break;
        }
        if (arg == "--export" && i + 1 < argc)
            result.out = argv[++i];
        else if (arg.starts_with(kExportIs))
            result.out = arg.substr(kExportIs.size());
        else if (!isOption(arg))
            result.files.emplace_back(arg);
    }
    return result;
}

} // namespace

WindowArguments windowArguments(int argc, char* argv[])
{
    WindowArguments result;
    if (argc > 0)
        result.toolkit.push_back(argv[0]);
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Everything after "--" is a file, whatever its name.
        if (arg == "--") {
            result.files.insert(result.files.end(), argv + i + 1, argv + argc);
            break;
        }
        if (!isOption(arg)) {
            result.files.emplace_back(arg);
            continue;
        }
        result.toolkit.push_back(argv[i]);
        if (takesValue(arg) && i + 1 < argc)
            result.toolkit.push_back(argv[++i]);
    }
    result.toolkitCount = static_cast<int>(result.toolkit.size());
    result.toolkit.push_back(nullptr);
    return result;
}

int reportUnknownArgument(const char* argument) { return usageError(unexpected(argument)); }

std::optional<int> runWithoutWindow(int argc, char* argv[])
{
    bool wanted = false;
    for (int i = 1; i < argc && std::string_view(argv[i]) != "--"; ++i)
        wanted = wanted || needsNoWindow(argv[i]);
    if (!wanted) {
        // One file at most, and that is known before any display is needed.
        const WindowArguments window = windowArguments(argc, argv);
        if (window.files.size() > 1)
            return usageError(unexpected(window.files[1]));
        return std::nullopt;
    }

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QLatin1String(kApplicationName));
    QCoreApplication::setApplicationVersion(QLatin1String(kApplicationVersion));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A pixel-exact editor for one 32 x 32 image."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption exportOption(QStringLiteral("export"),
        QStringLiteral("Convert FILE (BMP, PNG, ICO or CUR) to OUT, a .png, .ico or .bmp file, with no window."),
        QStringLiteral("OUT"));
    parser.addOption(exportOption);
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The picture to open (or to convert)."));
    // A mistake is a usage error like any other; otherwise help or version
    // are printed and the program exits.
    if (!parser.parse(QCoreApplication::arguments()))
        return usageError(parser.errorText());
    parser.process(app);

    const ExportArguments given = exportArguments(argc, argv);
    if (given.files.empty())
        return usageError(QStringLiteral("--export needs a FILE to convert"));
    if (given.files.size() > 1)
        return usageError(unexpected(given.files[1]));
    if (const std::optional<QString> error = convertFile(given.files.front(), given.out)) {
        QTextStream(stderr) << "tesmora: " << *error << '\n';
        return 1;
    }
    return 0;
}

} // namespace tesmora
