#include "app/command_line.h"

#include "core/application.h"
#include "document/document_commands.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <cstring>
#include <string_view>

namespace tesmora {

namespace {

// Whether an argument asks for something the window has no part in. Only
// these make the command line parsed before the window opens, so the
// toolkit's own options (-platform, -style …) reach it as they always have.
bool needsNoWindow(std::string_view arg)
{
    for (std::string_view option : {"-h", "--help", "--help-all", "-v", "--version", "--export"}) {
        if (arg == option || (arg.starts_with(option) && arg.size() > option.size() && arg[option.size()] == '='))
            return true;
    }
    return false;
}

} // namespace

std::optional<int> runWithoutWindow(int argc, char* argv[])
{
    bool wanted = false;
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
        wanted = wanted || needsNoWindow(argv[i]);
    if (!wanted)
        return std::nullopt;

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
    // Prints help or version and exits, or reports a mistake and exits.
    parser.process(app);

    QTextStream err(stderr);
    const QStringList files = parser.positionalArguments();
    if (files.size() != 1) {
        err << "tesmora: --export needs one FILE to convert\n";
        return 2;
    }
    const std::optional<QString> error = convertFile(
        QFile::encodeName(files.first()).toStdString(), QFile::encodeName(parser.value(exportOption)).toStdString());
    if (error) {
        err << "tesmora: " << *error << '\n';
        return 1;
    }
    return 0;
}

} // namespace tesmora
