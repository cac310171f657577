#include "app/command_line/command_line.h"

#include "core/application.h"
#include "document/document_commands.h"
#include "formats/picture_encode.h"
#include "info/info.h"
#include "recovery/journal_reader.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <iterator>
#include <string_view>
#include <variant>

namespace tesmora {

namespace {

// The exit status of a command line the program cannot take.
constexpr int kUsageError = 2;

constexpr const char* kUsage = "Usage: tesmora [--] [FILE]\n"
                               "       tesmora --export OUT [--scale N] [--] FILE\n"
                               "       tesmora --recover-list\n"
                               "       tesmora --recover N [--] OUT\n"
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
    for (std::string_view option :
        {"-h", "--help", "--help-all", "-v", "--version", "--export", "--scale", "--recover-list", "--recover"}) {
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

// The OUT of --export and the words that are no option (the FILE to
// convert, the OUT of --recover) of a command line the parser accepted, as
// their bytes: every option left is one of the parser's own.
struct GivenArguments {
    std::string exportOut;
    std::vector<std::string> words;
};

GivenArguments givenArguments(int argc, char* argv[])
{
    constexpr std::string_view kExportIs = "--export=";
    GivenArguments result;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--") {
            result.words.insert(result.words.end(), argv + i + 1, argv + argc);
            break;
        }
        if (arg == "--export" && i + 1 < argc)
            result.exportOut = argv[++i];
        else if (arg.starts_with(kExportIs))
            result.exportOut = arg.substr(kExportIs.size());
        else if (arg == "--recover" || arg == "--scale")
            ++i; // its value, which the parser reads
        else if (!isOption(arg))
            result.words.emplace_back(arg);
    }
    return result;
}

// The scale --scale asks for (1 when it is not given) with the OUT of
// --export, or the mistake. Strict about the text: "02" or "+2" is not
// what the usage shows.
std::variant<int, QString> exportScale(const std::optional<QString>& value, const std::string& outPath)
{
    if (!value)
        return 1;
    for (const int scale : picture::kPngScales) {
        if (*value != QString::number(scale))
            continue;
        if (picture::formatForName(outPath) != picture::Format::Png)
            return QStringLiteral("--scale goes only with an OUT ending in .png: '%1'").arg(shown(outPath));
        return scale;
    }
    return QStringLiteral("--scale takes 1, 2, 4 or 8, not '%1'").arg(*value);
}

int failure(const QString& problem)
{
    QTextStream(stderr) << "tesmora: " << problem << '\n';
    return 1;
}

std::optional<recovery::JournalFolder> openJournalFolder()
{
    auto opened = recovery::JournalFolder::open(recovery::JournalEnvironment::fromProcess());
    if (const auto* error = std::get_if<recovery::FolderError>(&opened)) {
        failure(shown(error->describe()));
        return std::nullopt;
    }
    return std::move(std::get<recovery::JournalFolder>(opened));
}

// The journals numbered by --recover-list and --recover: those whose last
// step was not saved, newest first. One whose work all reached its file
// holds nothing to recover; the window removes it at its next start.
std::vector<recovery::JournalSummary> unsavedJournals(const recovery::JournalFolder& folder)
{
    std::vector<recovery::JournalSummary> journals = recovery::findAbandoned(folder);
    std::erase_if(journals, [](const recovery::JournalSummary& journal) { return !journal.last.modified; });
    return journals;
}

// A file name on one line of the list: a newline or tab in a name would
// break the line or its columns.
QString nameInList(const std::string& name)
{
    if (name.empty())
        return info::unnamedImage();
    QString text = shown(name);
    for (QChar& c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QChar::ReplacementCharacter;
    }
    return text;
}

int listJournals()
{
    const std::optional<recovery::JournalFolder> folder = openJournalFolder();
    if (!folder)
        return 1;
    const std::vector<recovery::JournalSummary> journals = unsavedJournals(*folder);
    QTextStream out(stdout);
    if (journals.empty())
        out << "Nothing to recover.\n";
    for (std::size_t i = 0; i < journals.size(); ++i) {
        const recovery::JournalSummary& journal = journals[i];
        out << qulonglong(i + 1) << '\t'
            << QDateTime::fromMSecsSinceEpoch(journal.last.timeMs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
            << '\t' << qulonglong(journal.imageSteps) << '\t' << (journal.damaged ? "damaged" : "ok") << '\t'
            << nameInList(journal.last.fileName) << '\n';
    }
    // Not set aside: a listing changes nothing. The window does so at its
    // next start, and says so once.
    for (const std::string& name : recovery::findUnreadable(*folder))
        QTextStream(stderr) << "tesmora: cannot read the journal " << shown(folder->path() + '/' + name) << '\n';
    return 0;
}

int recoverJournal(const QString& number, const std::string& outPath)
{
    bool isNumber = false;
    const qulonglong wanted = number.toULongLong(&isNumber);
    if (!isNumber || wanted == 0)
        return usageError(QStringLiteral("--recover takes the number --recover-list shows, not '%1'").arg(number));
    const std::optional<picture::Format> format = picture::formatForName(outPath);
    if (!format)
        return usageError(QStringLiteral("OUT must end in .png, .ico or .bmp: '%1'").arg(shown(outPath)));

    const std::optional<recovery::JournalFolder> folder = openJournalFolder();
    if (!folder)
        return 1;
    const std::vector<recovery::JournalSummary> journals = unsavedJournals(*folder);
    if (journals.empty())
        return usageError(QStringLiteral("there is nothing to recover"));
    if (wanted > journals.size())
        return usageError(
            QStringLiteral("there is no image %1; --recover-list shows %2").arg(wanted).arg(journals.size()));
    // Another run may have restored or removed it since it was listed.
    const std::optional<recovery::Image> image = recovery::lastImage(*folder, journals[wanted - 1].name);
    if (!image)
        return failure(QStringLiteral("image %1 can no longer be read").arg(wanted));

    if (const std::optional<QString> error = writePictureFile(*image, outPath, *format))
        return failure(*error);
    return 0;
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
    const QCommandLineOption scaleOption(QStringLiteral("scale"),
        QStringLiteral("With --export to a .png OUT: each pixel as an N x N block, N being 1, 2, 4 or 8 (32 to 256 "
                       "pixels a side); 1 unless given. An .ico OUT holds 32, 64, 128 and 256 whatever N."),
        QStringLiteral("N"));
    parser.addOption(scaleOption);
    const QCommandLineOption recoverListOption(QStringLiteral("recover-list"),
        QStringLiteral("List the images left unsaved by runs that did not end, newest first, with no window."));
    parser.addOption(recoverListOption);
    const QCommandLineOption recoverOption(QStringLiteral("recover"),
        QStringLiteral("Write the last image of N, as numbered by --recover-list, to OUT, a .png, .ico or .bmp file, "
                       "with no window. The journal is kept."),
        QStringLiteral("N"));
    parser.addOption(recoverOption);
    parser.addPositionalArgument(QStringLiteral("FILE"),
        QStringLiteral("The picture to open (or to convert); with --recover, OUT, the file to write."));
    // A mistake is a usage error like any other; otherwise help or version
    // are printed and the program exits.
    if (!parser.parse(QCoreApplication::arguments()))
        return usageError(parser.errorText());
    parser.process(app);

    const bool listing = parser.isSet(recoverListOption);
    const bool recovering = parser.isSet(recoverOption);
    if (int(listing) + int(recovering) + int(parser.isSet(exportOption)) > 1)
        return usageError(QStringLiteral("--export, --recover and --recover-list go alone"));

    const GivenArguments given = givenArguments(argc, argv);
    if (parser.isSet(scaleOption) && !parser.isSet(exportOption))
        return usageError(QStringLiteral("--scale goes only with --export"));
    if (listing) {
        if (!given.words.empty())
            return usageError(unexpected(given.words.front()));
        return listJournals();
    }
    if (recovering) {
        if (given.words.empty())
            return usageError(QStringLiteral("--recover needs OUT, the file to write"));
        if (given.words.size() > 1)
            return usageError(unexpected(given.words[1]));
        return recoverJournal(parser.value(recoverOption), given.words.front());
    }
    if (given.words.empty())
        return usageError(QStringLiteral("--export needs a FILE to convert"));
    if (given.words.size() > 1)
        return usageError(unexpected(given.words[1]));
    const std::variant<int, QString> scale = exportScale(
        parser.isSet(scaleOption) ? std::optional(parser.value(scaleOption)) : std::nullopt, given.exportOut);
    if (const auto* mistake = std::get_if<QString>(&scale))
        return usageError(*mistake);
    if (const std::optional<QString> error = convertFile(given.words.front(), given.exportOut, std::get<int>(scale)))
        return failure(*error);
    return 0;
}

} // namespace tesmora
