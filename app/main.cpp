#include "app/command_line/command_line.h"
#include "app/look/glyphs.h"
#include "app/look/style.h"
#include "app/platform/exact_pointer.h"
#include "app/start/abandoned_work.h"
#include "app/start/start_up.h"
#include "app/window/qt_dialogs.h"
#include "app/window/tform1.h"
#include "core/application.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <optional>
#include <string>
#include <variant>

int main(int argc, char* argv[])
{
    if (const std::optional<int> status = tesmora::runWithoutWindow(argc, argv))
        return *status;

    // The toolkit sees only options, never the file names: it would take
    // one that looks like its own option ("-style") for one.
    tesmora::WindowArguments arguments = tesmora::windowArguments(argc, argv);
    QApplication app(arguments.toolkitCount, arguments.toolkit.data());
    // Whatever the toolkit left was neither its option nor ours.
    if (arguments.toolkitCount > 1)
        return tesmora::reportUnknownArgument(arguments.toolkit[1]);
    tesmora::keepPointerExact(app);
    QApplication::setStyle(new tesmora::TesmoraStyle);
    QApplication::setApplicationName(QLatin1String(tesmora::kApplicationName));
    QApplication::setApplicationVersion(QLatin1String(tesmora::kApplicationVersion));
    // Lets the desktop match the window to its entry (icon, name, taskbar group).
    QApplication::setDesktopFileName(QLatin1String(tesmora::kApplicationId));
    // Every window of the program carries the icon, the dialogs included.
    QApplication::setWindowIcon(tesmora::windowIcon());

    // The toolkit's own dialogs (colour, files) speak the interface's language.
    QTranslator toolkitJapanese;
    if (toolkitJapanese.load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&toolkitJapanese);

    // Every step is kept in a journal there; it outlives the windows.
    std::variant<tesmora::recovery::JournalFolder, tesmora::recovery::FolderError> journals =
        tesmora::recovery::JournalFolder::open(tesmora::recovery::JournalEnvironment::fromProcess());
    const auto* folder = std::get_if<tesmora::recovery::JournalFolder>(&journals);
    tesmora::endWindowsOnSignals();

    tesmora::TForm1 form;
    tesmora::QtDialogs startDialogs(nullptr);
    std::optional<std::string> file;
    if (!arguments.files.empty())
        file = arguments.files.front();
    tesmora::startUp(form, folder, file, startDialogs);
    return QApplication::exec();
}
