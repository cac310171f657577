// Leaves a journal behind as a run that was killed does, for the command
// line's tests:
//
//     write_abandoned_journal STATE_HOME STEPS LAST_TIME_MS [FILE_NAME] [--saved] [--opened]
//
// The journal goes to STATE_HOME/tesmora. Its first step is a New, all
// olive; step k (1 … STEPS - 1) paints pixel k - 1, in row-major order, in
// rgb(k % 256, 2k % 256, 255 - k % 256). Steps are a second apart, the last
// at LAST_TIME_MS; every step but the first is unsaved, and with --saved the
// last is a Save. With --opened the second step is an Open of FILE_NAME,
// saved and painting nothing, instead of a stroke: the image's history
// starts there, as a window's does once it opens a file. The journal's file name is printed. Exiting
// releases the lock, so the journal counts as abandoned at once.

#include "recovery/journal_folder.h"
#include "recovery/journal_writer.h"
#include "recovery/step.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <variant>

using namespace tesmora;
using namespace tesmora::recovery;

namespace {

int usage()
{
    std::fputs(
        "usage: write_abandoned_journal STATE_HOME STEPS LAST_TIME_MS [FILE_NAME] [--saved] [--opened]\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 4 || argc > 7)
        return usage();
    const int steps = std::atoi(argv[2]);
    const long long lastTime = std::atoll(argv[3]);
    std::string fileName;
    bool saved = false;
    bool startsWithOpen = false;
    for (int i = 4; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--saved")
            saved = true;
        else if (std::string_view(argv[i]) == "--opened")
            startsWithOpen = true;
        else
            fileName = argv[i];
    }
    if (steps < 1)
        return usage();

    auto opened = JournalFolder::open(JournalEnvironment{argv[1], std::nullopt});
    if (const auto* error = std::get_if<FolderError>(&opened)) {
        std::fprintf(stderr, "write_abandoned_journal: %s\n", error->describe().c_str());
        return 1;
    }
    int error = 0;
    const auto writer = JournalWriter::create(std::get<JournalFolder>(opened), &error);
    if (!writer) {
        std::fprintf(stderr, "write_abandoned_journal: cannot make a journal: %s\n", std::strerror(error));
        return 1;
    }

    Step step;
    step.image.fill(clOlive);
    step.info.fileName = fileName;
    if (!fileName.empty())
        step.info.file = FileIdentity{1, 2, 3126, 4};
    for (int k = 0; k < steps; ++k) {
        if (k == 0) {
            step.info.kind = StepKind::New;
        } else if (startsWithOpen && k == 1) {
            step.info.kind = StepKind::Open;
            step.info.tool.reset();
        } else if (saved && k == steps - 1) {
            step.info.kind = StepKind::Save;
            step.info.tool.reset();
        } else {
            step.info.kind = StepKind::Stroke;
            step.info.tool = Tool::dot;
            const auto n = static_cast<unsigned>(k);
            step.image[(n - 1) % kPixelCount] = rgb(static_cast<std::uint8_t>(n % 256),
                static_cast<std::uint8_t>(2 * n % 256), static_cast<std::uint8_t>(255 - n % 256));
        }
        step.info.modified = k > 0 && !(startsWithOpen && k == 1) && !(saved && k == steps - 1);
        step.info.timeMs = lastTime - static_cast<long long>(steps - 1 - k) * 1000;
        writer->append(step);
    }
    writer->close();
    if (writer->failed()) {
        std::fputs("write_abandoned_journal: the journal could not be written\n", stderr);
        return 1;
    }
    std::printf("%s\n", writer->fileName().c_str());
    return 0;
}
