/*
 * Runs the form's file commands (New, Open, Save, Save As, Exit and a file given at start) against
 * real files and checks the dialogs, the captions, the image and what is left on disk. Replies are
 * queued in the driver's dialogs before a command is triggered, since the command has gone through
 * its dialogs by the time trigger() returns. The dialogs then appear in `shown` in the order they
 * came up, and kinds() is compared with the expected sequence. An empty optional queued as a file
 * reply stands for a cancelled dialog. `shown` keeps growing during a test, so a test that checks
 * one command exactly clears it first.
 */
#include "document/document_commands.h"
#include "formats/bmp.h"
#include "formats/qt/picture_file.h"
#include "tests/support/form_driver.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tesmora {
namespace {

using testing::FormDriver;
using Kind = testing::ScriptedDialogs::Kind;

constexpr Colour clRed = rgb(255, 0, 0);
// The end of the question, not always the whole of it: a named document puts its path in front, an
// unnamed one shows this text alone.
const QString kSaveQuestion = QStringLiteral("を保存しますか？");
const QString kOverwriteQuestion = QStringLiteral("このﾌｧｲﾙはすでに存在します。現在のﾌｧｲﾙを上書きしますか？");

// A file that cannot be opened and an empty file both give an empty array, so a comparison with
// non-empty bytes also proves that the file exists.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces whatever the file held. The ASSERT leaves only this helper when it fails, so the
// calling test goes on with the failure recorded. The bytes are flushed when `f` goes out of
// scope, before the caller's next step.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray bmpBytes(const Surface& s)
{
    const std::vector<std::uint8_t> b = bmp::encode(s);
    // This constructor copies the bytes, so the result outlives the encoder's vector.
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

// A missing file reaches the decoder as zero bytes. The tests use a filled result as proof that a
// complete bitmap was written under that name.
std::optional<bmp::Image> readBmp(const QString& path)
{
    const QByteArray b = readAll(path);
    return bmp::decodeImage({reinterpret_cast<const std::uint8_t*>(b.constData()), static_cast<std::size_t>(b.size())});
}

// Each test gets its own folder and its own form, so names, captions and the modified state do not
// carry over from one test to the next.
struct Commands : ::testing::Test {
    // A click on one image pixel. The tests count on it turning that pixel black and marking the
    // document as modified.
    void draw(int x, int y)
    {
        d.press(FormDriver::pixel(x, y));
        d.release(FormDriver::pixel(x, y));
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    // The caption as the window system shows it.
    QString title() const { return d.form->windowHandle()->title(); }

    // Declared before the driver so that it is destroyed after it: the form is gone before its
    // files are removed.
    QTemporaryDir dir;
    FormDriver d;
};

TEST(ExtensionRule, ReplacesThePartAfterTheLastDotOfTheFileName)
{
    // Only a dot in the last path component counts: "/tmp/dir.d/a" gains ".bmp" and its folder
    // keeps ".d". Only the last dot counts as well: "a.b.c" becomes "a.b.bmp". The final pair is
    // not valid UTF-8 and must come through byte for byte, which a detour through QString would
    // not guarantee.
    const std::pair<const char*, const char*> cases[] = {
        {"/tmp/a", "/tmp/a.bmp"},
        {"/tmp/a.ico", "/tmp/a.bmp"},
        {"/tmp/a.b.c", "/tmp/a.b.bmp"},
        {"/tmp/a.bmp", "/tmp/a.bmp"},
        {"/tmp/dir.d/a", "/tmp/dir.d/a.bmp"},
        {"/tmp/dir.d/a.png", "/tmp/dir.d/a.bmp"},
        {"a", "a.bmp"},
        {"/tmp/\xff.d/\xfe", "/tmp/\xff.d/\xfe.bmp"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(withBmpExtension(in), out) << in;
}

TEST_F(Commands, OpenListsTheFiveDesignedFiltersFirstThenPngAndCursors)
{
    // Cancelling the dialog is enough here, because the filters are recorded when it is shown.
    d.dialogs.openFiles.push_back(std::nullopt);
    d.form->Open1->trigger();

    ASSERT_EQ(d.dialogs.kinds(), QList<Kind>{Kind::OpenFile});
    const QList<FileFilter>& filters = d.dialogs.shown[0].filters;
    // Open reads PNG and CUR by their content; the dialog shows them too,
    // after the designed five, the first of which stays the default.
    const QList<FileFilter>& designed = DocumentCommands::filters();
    // Has to hold before the indexing below. It ties the two extra filters to the end of the list,
    // but the literal positions 5 and 6 also assume five designed ones and must move if that
    // number changes.
    ASSERT_EQ(filters.size(), designed.size() + 2);
    for (qsizetype i = 0; i < designed.size(); ++i) {
        EXPECT_EQ(filters[i].description, designed[i].description);
        EXPECT_EQ(filters[i].patterns, designed[i].patterns);
    }
    EXPECT_EQ(filters[5].description, QStringLiteral("PNG (*.png)"));
    EXPECT_EQ(filters[5].patterns, QStringLiteral("*.png"));
    EXPECT_EQ(filters[6].description, QStringLiteral("ｶｰｿﾙ (*.cur)"));
    EXPECT_EQ(filters[6].patterns, QStringLiteral("*.cur"));
}

TEST_F(Commands, SaveOfANewImageRunsSaveAsWithTheFiveFilters)
{
    draw(1, 2);
    // The name is given without an extension. The captions and the file checked below carry
    // "a.bmp", so the extension is added before the name is stored or written.
    d.dialogs.saveFiles.push_back(path("a"));
    d.form->Save1->trigger();

    ASSERT_EQ(d.dialogs.kinds(), QList<Kind>{Kind::SaveFile});
    const QList<FileFilter>& filters = d.dialogs.shown[0].filters;
    ASSERT_EQ(filters.size(), 5);
    EXPECT_EQ(filters[0].description, QStringLiteral("すべてのﾌｧｲﾙ (*.bmp;*.ico;*.emf;*.wmf)"));
    EXPECT_EQ(filters[0].patterns, QStringLiteral("*.bmp;*.ico;*.emf;*.wmf"));
    EXPECT_EQ(filters[4].description, QStringLiteral("ﾒﾀﾌｧｲﾙ (*.wmf)"));

    EXPECT_EQ(title(), QStringLiteral("Tesmora ：") + path("a.bmp"));
    EXPECT_EQ(d.form->filename1Caption(), QStringLiteral("ﾌｧｲﾙﾈｰﾑ：") + path("a.bmp"));
    EXPECT_FALSE(d.form->document().modified());
    const auto saved = readBmp(path("a.bmp"));
    ASSERT_TRUE(saved);
    // The index below takes 32 as the row length, so the width is checked first. Rows run from the
    // top: pixel (1, 2) is at 2 * 32 + 1 = 65.
    ASSERT_EQ(saved->width, 32);
    EXPECT_EQ(saved->pixels[2 * 32 + 1], clBlack);
    // Olive is what a new image is filled with, so an untouched pixel must be saved in that
    // colour.
    EXPECT_EQ(saved->pixels[0], clOlive);
}

TEST_F(Commands, SaveAsAnIcoNameWritesTheBmpNameAndLeavesTheIcoAlone)
{
    writeFile(path("a.ico"), "not mine");
    d.dialogs.saveFiles.push_back(path("a.ico"));
    d.form->SaveAs1->trigger();
    EXPECT_EQ(readAll(path("a.ico")), QByteArray("not mine"));
    EXPECT_TRUE(readBmp(path("a.bmp")));
    EXPECT_EQ(d.dialogs.kinds(), QList<Kind>{Kind::SaveFile}) << "no question about a.ico";
}

TEST_F(Commands, OverwriteQuestionGuardsAnExistingBmp)
{
    writeFile(path("b.bmp"), "old");
    draw(0, 0);
    // The order matters: the refusal has to find the old bytes and the drawing still unsaved, and
    // the acceptance then replaces both states. The other way round, the second pass would start
    // from a saved image.
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "ｷｬﾝｾﾙ");
        d.dialogs.shown.clear();
        d.dialogs.saveFiles.push_back(path("b"));
        d.dialogs.answers.push_back(ok);
        d.form->SaveAs1->trigger();
        ASSERT_EQ(d.dialogs.kinds(), (QList<Kind>{Kind::SaveFile, Kind::Question}));
        EXPECT_EQ(d.dialogs.shown[1].caption, QStringLiteral("情報"));
        EXPECT_EQ(d.dialogs.shown[1].text, kOverwriteQuestion);
        if (!ok) {
            EXPECT_EQ(readAll(path("b.bmp")), QByteArray("old"));
            EXPECT_EQ(title(), QStringLiteral("Tesmora ："));
            EXPECT_TRUE(d.form->document().modified());
        } else {
            EXPECT_TRUE(readBmp(path("b.bmp")));
            EXPECT_EQ(title(), QStringLiteral("Tesmora ：") + path("b.bmp"));
            EXPECT_FALSE(d.form->document().modified());
        }
    }
}

// Qt takes "[*]" in a window title as the place of its modified marker and drops or replaces it.
// The title is read from the QWindow, after that substitution, so a path passed on without
// escaping would show up here with characters missing.
TEST_F(Commands, CaptionsShowThePathExactly)
{
    // Qt gives "[*]" in a title a meaning of its own; a path keeps it.
    for (const char* name : {"a[*]b.bmp", "[*][*]c.bmp", "[*]d[*].bmp", "e&f.bmp"}) {
        SCOPED_TRACE(name);
        const QString target = path(QString::fromUtf8(name));
        d.dialogs.saveFiles.push_back(target);
        d.form->SaveAs1->trigger();
        ASSERT_TRUE(QFile::exists(target));
        EXPECT_EQ(title(), QStringLiteral("Tesmora ：") + target);
        EXPECT_EQ(d.form->filename1Caption(), QStringLiteral("ﾌｧｲﾙﾈｰﾑ：") + target);
    }
}

TEST_F(Commands, SavePromptBeforeNewAndOpen)
{
    // "ｷｬﾝｾﾙ" at the prompt means "do not save" and the command goes on; after
    // "OK" the command goes on only if the image really was saved.
    struct Case {
        const char* name;
        bool answer;
        std::optional<QString> saveAs; // what the Save As dialog returns when asked
        std::optional<bool> overwrite; // the answer to the overwrite question, when asked
        // Whether p.bmp exists afterwards.
        bool imageSaved;
        // Whether New or Open runs after the prompt. For New this shows as a blank image, for Open
        // as its file dialog.
        bool commandGoesOn;
    };
    const Case cases[] = {
        {"OK saves, then the command", true, path("p.bmp"), std::nullopt, true, true},
        {"ｷｬﾝｾﾙ goes on without saving", false, std::nullopt, std::nullopt, false, true},
        {"OK, Save As cancelled: nothing changes", true, std::nullopt, std::nullopt, false, false},
        {"OK, overwrite declined: nothing changes", true, path("taken.bmp"), false, false, false},
        {"OK, the write failed: nothing changes", true, path("no/such/folder/p.bmp"), std::nullopt, false, false},
    };
    enum class Command { New, Open };
    for (const Command command : {Command::New, Command::Open}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(command == Command::New ? "New: " : "Open: ") + c.name);
            // A fresh form for each case, because the cases leave different names and modified
            // states behind. The folder is shared, so its files are reset by hand below.
            FormDriver f;
            f.press(FormDriver::pixel(3, 3));
            f.release(FormDriver::pixel(3, 3));
            f.dialogs.answers.push_back(c.answer);
            if (c.answer)
                f.dialogs.saveFiles.push_back(c.saveAs);
            // Both questions draw from the same queue: the answer to the save prompt has to go in
            // first, the answer to the overwrite question second.
            if (c.overwrite)
                f.dialogs.answers.push_back(*c.overwrite);
            // Open's own dialog is cancelled, so the image stays as it was and only the appearance
            // of the dialog shows that the command went on.
            if (c.commandGoesOn && command == Command::Open)
                f.dialogs.openFiles.push_back(std::nullopt);
            // The first case saves p.bmp. Left there, it would break the exists check of the next
            // case, and in the Open round it would bring up an overwrite question that has no
            // answer queued.
            QFile::remove(path("p.bmp"));
            writeFile(path("taken.bmp"), "someone else's");

            (command == Command::New ? f.form->New1 : f.form->Open1)->trigger();

            ASSERT_GE(f.dialogs.shown.size(), 1);
            EXPECT_EQ(f.dialogs.shown[0].kind, Kind::Question);
            EXPECT_EQ(f.dialogs.shown[0].caption, QStringLiteral("情報"));
            EXPECT_EQ(f.dialogs.shown[0].text, kSaveQuestion)
                << "an unnamed image is asked about by the question alone";
            EXPECT_EQ(QFile::exists(path("p.bmp")), c.imageSaved);
            EXPECT_EQ(readAll(path("taken.bmp")), QByteArray("someone else's"));
            // An answer left over would mean that an expected question was not asked.
            EXPECT_TRUE(f.dialogs.answers.empty());
            // Only a New that goes on clears the drawing. Open goes on too, but its dialog is
            // cancelled.
            const bool blanked = command == Command::New && c.commandGoesOn;
            EXPECT_EQ(f.image().GetPixel(3, 3), blanked ? clOlive : clBlack);
            // The drawing stays unsaved unless it was blanked or written. For "ｷｬﾝｾﾙ" with Open
            // neither happened, so the document is still modified although the command went on.
            EXPECT_EQ(f.form->document().modified(), !blanked && !c.imageSaved);
            EXPECT_EQ(f.dialogs.kinds().contains(Kind::OpenFile), command == Command::Open && c.commandGoesOn);
            if (blanked) {
                EXPECT_EQ(f.form->windowHandle()->title(), QStringLiteral("Tesmora ："));
                EXPECT_EQ(f.form->document().file_name(), "");
            }
        }
    }
}

TEST_F(Commands, PromptNamesTheDocumentAndIsSkippedWhenUnmodified)
{
    d.dialogs.saveFiles.push_back(path("named.bmp"));
    d.form->SaveAs1->trigger();
    draw(4, 4);
    d.dialogs.answers.push_back(false);
    d.form->New1->trigger();
    // The Save As dialog is already in the list, so the prompt is the last entry, not the first.
    EXPECT_EQ(d.dialogs.shown.last().text, path("named.bmp") + kSaveQuestion);

    // After New the image no longer counts as modified: Open asks nothing first.
    d.dialogs.shown.clear();
    d.dialogs.openFiles.push_back(std::nullopt);
    d.form->Open1->trigger();
    EXPECT_EQ(d.dialogs.kinds(), QList<Kind>{Kind::OpenFile});
}

TEST_F(Commands, OpenFitsAnySizeIntoTheImageAndTakesTheCheckpoint)
{
    // 64 x 64: each 2 x 2 block ANDs into one pixel.
    Surface big(64, 64, clWhite);
    big.SetPixel(10, 10, rgb(0xF0, 0x0F, 0xFF));
    big.SetPixel(11, 11, rgb(0x3C, 0xFF, 0xF0));
    writeFile(path("big.bmp"), bmpBytes(big));
    // 16 x 16: every pixel doubled.
    Surface small(16, 16, clOlive);
    // Doubled, this pixel covers x 6 to 7 and y 10 to 11 of the image.
    small.SetPixel(3, 5, clRed);
    writeFile(path("small.ico"), bmpBytes(small)); // any name: the content decides

    d.dialogs.openFiles.push_back(path("big.bmp"));
    d.form->Open1->trigger();
    EXPECT_EQ(d.image().GetPixel(5, 5), rgb(0x30, 0x0F, 0xF0));
    EXPECT_EQ(d.image().GetPixel(6, 5), clWhite);
    EXPECT_EQ(title(), QStringLiteral("Tesmora ：") + path("big.bmp"));

    // The document is unmodified after the first Open, so no save prompt comes up and no answer
    // has to be queued.
    d.dialogs.openFiles.push_back(path("small.ico"));
    d.form->Open1->trigger();
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(d.image().GetPixel(x, y), (x / 2 == 3 && y / 2 == 5) ? clRed : clOlive) << x << "," << y;
    EXPECT_FALSE(d.form->document().modified());
    // The view draws each image pixel 8 wide and 8 high, so (52, 84) is inside the cell of pixel
    // (6, 10), away from its edges.
    EXPECT_EQ(d.form->surfaces().Image2.GetPixel(6 * 8 + 4, 10 * 8 + 4), clRed) << "the view shows the new image";

    // The checkpoint holds the opened image.
    draw(0, 0);
    // Undo takes back the click but must not go past the Open. Without a checkpoint taken at Open,
    // it would bring back an image from before small.ico and the red pixel would be lost.
    d.form->Undo1->trigger();
    EXPECT_EQ(d.image().GetPixel(0, 0), clOlive);
    EXPECT_EQ(d.image().GetPixel(6, 10), clRed);

    // Save writes the ".bmp" name beside the ".ico" it was opened from.
    d.form->Save1->trigger();
    EXPECT_EQ(title(), QStringLiteral("Tesmora ：") + path("small.bmp"));
    EXPECT_TRUE(readBmp(path("small.bmp")));
    EXPECT_EQ(readAll(path("small.ico")), bmpBytes(small));
}

TEST_F(Commands, OpenReadsPngIcoAndCurByTheirContent)
{
    Surface pic(32, 32, clRed);
    pic.SetPixel(4, 7, clOlive);
    const auto bytesOf = [](const std::vector<std::uint8_t>& b) {
        return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
    };
    // ICO and CUR share one layout. The 16-bit type at offset 2, low byte first, is 1 for an icon
    // and 2 for a cursor, so changing one byte turns the encoded icon into a cursor file.
    QByteArray cursor = bytesOf(picture::encode(pic, picture::Format::Ico));
    cursor[2] = 2;
    // Names that say nothing, or the wrong thing, about the content.
    writeFile(path("picture.bmp"), bytesOf(picture::encode(pic, picture::Format::Png)));
    writeFile(path("icon"), bytesOf(picture::encode(pic, picture::Format::Ico)));
    writeFile(path("cursor.png"), cursor);

    for (const QString& name : {QStringLiteral("picture.bmp"), QStringLiteral("icon"), QStringLiteral("cursor.png")}) {
        SCOPED_TRACE(name.toStdString());
        // Blanks the image and drops the name between files, so a failed Open cannot pass on the
        // picture left by the one before. The image is unmodified each time, so New asks nothing.
        d.form->New1->trigger();
        d.dialogs.openFiles.push_back(path(name));
        d.form->Open1->trigger();
        // The list is not cleared between files, so an error from an earlier one would be reported
        // again here.
        EXPECT_FALSE(d.dialogs.kinds().contains(Kind::Error));
        EXPECT_EQ(d.image().GetPixel(4, 7), clOlive);
        EXPECT_EQ(d.image().GetPixel(5, 7), clRed);
        EXPECT_EQ(title(), QStringLiteral("Tesmora ：") + path(name));
    }
}

TEST_F(Commands, AFileGivenAtStartOpensWithoutADialog)
{
    Surface pic(8, 8, clRed);
    writeFile(path("given.bmp"), bmpBytes(pic));
    d.form->openAtStart(QFile::encodeName(path("given.bmp")).toStdString());
    // The 8 x 8 picture is stretched over the whole image, so even the last corner is red.
    EXPECT_EQ(d.image().GetPixel(31, 31), clRed);
    EXPECT_EQ(title(), QStringLiteral("Tesmora ：") + path("given.bmp"));
    d.form->openAtStart(QFile::encodeName(path("missing.bmp")).toStdString());
    // The one entry belongs to the missing file, which also shows that the first call brought up
    // no dialog. After the failure the image's name is still the first file's.
    ASSERT_EQ(d.dialogs.kinds(), QList<Kind>{Kind::Error});
    EXPECT_EQ(title(), QStringLiteral("Tesmora ：") + path("given.bmp"));
}

TEST_F(Commands, ANameThatIsNotUtf8OpensFromTheCommandLineAndSavesUnderTheSameBytes)
{
    const std::string folder = QFile::encodeName(dir.path()).toStdString();
    // The bytes FF and FE never occur in UTF-8, so a round trip through QString would not give the
    // same name back.
    const std::string name = folder + "/\xff\xfe.bmp";
    const QByteArray pic = bmpBytes(Surface(8, 8, clRed));
    // The stream is a temporary: it is closed at the end of this statement, so the bytes are on
    // file before the form opens it.
    std::ofstream(name, std::ios::binary).write(pic.constData(), pic.size());

    // Qt cannot name this file, so its temporary folder would keep it.
    struct RemoveAtEnd {
        std::string path;
        // Runs when the test body ends, also after a failed ASSERT, and so before the fixture's
        // folder is removed.
        ~RemoveAtEnd() { std::filesystem::remove(path); }
    } removeAtEnd{name};

    d.form->openAtStart(name);
    ASSERT_EQ(d.dialogs.kinds(), QList<Kind>{});
    EXPECT_EQ(d.image().GetPixel(31, 31), clRed);
    // The caption can only show the decoded form. The document itself keeps the raw bytes, checked
    // below through file_name().
    EXPECT_EQ(title(), QStringLiteral("Tesmora ：") + QFile::decodeName(QByteArray::fromStdString(name)));

    draw(0, 0);
    d.form->Save1->trigger();
    EXPECT_EQ(d.dialogs.kinds(), QList<Kind>{}) << "saved in place, without Save As";
    EXPECT_EQ(d.form->document().file_name(), name);
    // Read with the standard library because the helpers above take a QString, which cannot carry
    // this name.
    std::ifstream in(name, std::ios::binary);
    const std::vector<std::uint8_t> saved{std::istreambuf_iterator<char>(in), {}};
    const auto image = bmp::decodeImage(saved);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixels[0], clBlack);
    const auto files = std::filesystem::directory_iterator(folder);
    EXPECT_EQ(std::distance(begin(files), end(files)), 1) << "no second file under a decoded name";
}

TEST_F(Commands, FailedOpenShowsTheErrorAndChangesNothing)
{
    writeFile(path("empty.bmp"), {});
    // Begins with the bitmap signature "BM", so the refusal has to come from what follows it.
    writeFile(path("text.bmp"), "BM this is not a picture");
    // A placeable Windows metafile: a picture, but not one Open reads.
    writeFile(path("picture.bmp"), QByteArray("\xD7\xCD\xC6\x9A\0\0\0\0\0\0\x20\0\x20\0", 14));
    QDir(dir.path()).mkdir(QStringLiteral("folder.bmp"));

    const QString invalid = QStringLiteral("ﾋﾞｯﾄﾏｯﾌﾟｲﾒｰｼﾞが不正です.");
    // Two kinds of failure with two messages: a file that was read but not understood gets the
    // fixed text, and one that could not be opened is named in the message.
    const std::pair<QString, QString> cases[] = {
        {path("empty.bmp"), invalid},
        {path("text.bmp"), invalid},
        {path("picture.bmp"), invalid},
        {path("missing.bmp"), QStringLiteral("ﾌｧｲﾙ %1 は開けません.").arg(path("missing.bmp"))},
        {path("folder.bmp"), QStringLiteral("ﾌｧｲﾙ %1 は開けません.").arg(path("folder.bmp"))},
    };
    // Starts from a named document with an unsaved click, so a failed Open that touched the name,
    // the pixels or the modified state would be noticed.
    d.dialogs.saveFiles.push_back(path("kept.bmp"));
    d.form->SaveAs1->trigger();
    draw(2, 2);
    for (const auto& [file, message] : cases) {
        SCOPED_TRACE(file.toStdString());
        d.dialogs.shown.clear();
        // The document is modified again in each pass, so each Open starts with the save prompt.
        // Answering "no" there lets the command go on to its file dialog.
        d.dialogs.answers.push_back(false); // do not save first
        d.dialogs.openFiles.push_back(file);
        d.form->Open1->trigger();
        ASSERT_EQ(d.dialogs.kinds(), (QList<Kind>{Kind::Question, Kind::OpenFile, Kind::Error}));
        EXPECT_EQ(d.dialogs.shown[2].caption, QStringLiteral("Tesmora"));
        EXPECT_EQ(d.dialogs.shown[2].text, message);
        // The document keeps its name, so a later Save cannot overwrite the file that failed.
        EXPECT_EQ(title(), QStringLiteral("Tesmora ：") + path("kept.bmp"));
        EXPECT_EQ(d.form->filename1Caption(), QStringLiteral("ﾌｧｲﾙﾈｰﾑ：") + path("kept.bmp"));
        EXPECT_EQ(d.image().GetPixel(2, 2), clBlack);
        EXPECT_TRUE(d.form->document().modified());
    }
}

// Five seconds on, or sooner when it goes out of scope, opens the FIFO for
// writing once, without waiting: an Open stuck in open() on it by then is let
// go to read nothing, so the test fails instead of hanging.
class FifoRelease {
public:
    // The thread holds its own encoded copy of the path, so the QString need not outlive the
    // constructor.
    explicit FifoRelease(const QString& fifo) :
        m_thread([path = QFile::encodeName(fifo)](std::stop_token stop) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!stop.stop_requested() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            // Opening for writing lets a reader blocked in open() return, and closing at once
            // gives it end of file. With no reader, O_NONBLOCK makes open() fail straight away, so
            // the thread itself cannot get stuck on the FIFO.
            const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        })
    {
    }

private:
    // The destructor of std::jthread requests stop and then joins, so leaving the scope normally
    // costs about one 10 ms sleep, not the five seconds.
    std::jthread m_thread;
};

TEST_F(Commands, OpenRefusesWhatIsNotARegularFileWithoutWaitingForIt)
{
    const QString fifo = path(QStringLiteral("fifo.bmp"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString socketPath = path(QStringLiteral("socket.bmp"));
    const int listening = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(socketPath);
    // Strictly less, to leave room for the ending zero. The structure starts zeroed, so copying
    // only the name keeps it terminated.
    ASSERT_LT(static_cast<std::size_t>(encoded.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, encoded.constData(), static_cast<std::size_t>(encoded.size()));
    // bind() creates the socket's entry in the folder, and closing the descriptor does not remove
    // it.
    ASSERT_EQ(bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ::close(listening); // the socket stays in the folder

    // Different ways to go wrong if they were opened and read: a FIFO can wait for a writer,
    // /dev/zero never ends, /dev/null reads as an empty file, and a socket cannot be opened by
    // name at all. All must give the same message, so the refusal does not depend on the content.
    for (const QString& file : {fifo, QStringLiteral("/dev/null"), QStringLiteral("/dev/zero"), socketPath}) {
        SCOPED_TRACE(file.toStdString());
        const FifoRelease release(fifo);
        d.dialogs.shown.clear();
        d.dialogs.openFiles.push_back(file);
        d.form->Open1->trigger();
        ASSERT_EQ(d.dialogs.kinds(), (QList<Kind>{Kind::OpenFile, Kind::Error}));
        EXPECT_EQ(
            d.dialogs.shown[1].text.toStdString(), QStringLiteral("ﾌｧｲﾙ %1 は開けません.").arg(file).toStdString());
        EXPECT_EQ(title(), QStringLiteral("Tesmora ："));
    }

    // From the command line too.
    const FifoRelease release(fifo);
    d.dialogs.shown.clear();
    d.form->openAtStart(QFile::encodeName(fifo).toStdString());
    ASSERT_EQ(d.dialogs.kinds(), QList<Kind>{Kind::Error});
    EXPECT_EQ(d.dialogs.shown[0].text.toStdString(), QStringLiteral("ﾌｧｲﾙ %1 は開けません.").arg(fifo).toStdString());
}

// Whether this process has a descriptor open on the file.
bool processHasOpen(const std::filesystem::path& file)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        // Another thread may close a descriptor between the listing and this call. The error
        // overload then gives an empty path, which does not match, instead of throwing. The links
        // hold resolved paths, so the caller has to pass a canonical one.
        if (std::filesystem::read_symlink(entry.path(), error) == file)
            return true;
    }
    return false;
}

// How many bytes a thread of this process has read so far, by read(2) and
// pread(2) alike; nothing where the kernel keeps no such count.
std::optional<std::uint64_t> bytesReadBy(pid_t thread)
{
    std::ifstream io("/proc/self/task/" + std::to_string(thread) + "/io");
    std::string key;
    std::uint64_t value = 0;
    // The file has lines of the form "rchar: 123", so each pass takes a key with its colon and a
    // number. If the file cannot be opened, the first read fails and the result is empty.
    while (io >> key >> value) {
        if (key == "rchar:")
            return value;
    }
    return std::nullopt;
}

TEST_F(Commands, AFileThatShrinksWhileItIsReadOpensWithThePixelsThatWereThere)
{
    // The largest 64-bit picture: 2 GiB of pixels, sparse on disk, which
    // take a while to read. Fitted into 32 x 32, each image pixel is the AND
    // of 512 x 512. The rows are stored bottom first: the 512 that make the
    // image's bottom row are read first, those of its top row last.
    constexpr int kSide = 16384;
    // 16384 * 8 = 131072 bytes, already a multiple of four, so rows need no padding. It is 64 bits
    // wide because 16384 such rows are 2^31 bytes, one more than an int can hold.
    constexpr std::int64_t kRowBytes = std::int64_t{kSide} * 8;
    constexpr int kBlock = kSide / 32;
    // 14 bytes of file header and 40 of information header, with the pixels right behind them.
    constexpr std::int64_t kPixelsAt = 54;
    const QString file = path(QStringLiteral("shrinking.bmp"));
    std::vector<std::uint8_t> header(kPixelsAt, 0);
    // Stores the low `count` bytes of v, lowest first, as BMP fields and channels require.
    const auto put = [](std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t v, int count) {
        for (int i = 0; i < count; ++i)
            bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    header[0] = 'B';
    header[1] = 'M';
    // The fields in turn: offset of the pixels, size of the information header, width, height,
    // planes and bits per pixel. The height is positive, which means rows stored bottom first.
    // What is left at zero includes the compression field, so the pixels are uncompressed.
    put(header, 10, kPixelsAt, 4);
    put(header, 14, 40, 4);
    put(header, 18, kSide, 4);
    put(header, 22, kSide, 4);
    put(header, 26, 1, 2);
    put(header, 28, 64, 2);
    writeFile(file, QByteArray(reinterpret_cast<const char*>(header.data()), kPixelsAt));
    // Growing the file without writing leaves a hole that reads as zeros, so the blocks not
    // painted below are black from the start.
    ASSERT_TRUE(QFile::resize(file, kPixelsAt + kRowBytes * kSide));

    // The four leftmost blocks of the image's bottom and top rows hold a
    // colour each. No byte of theirs is zero and no two pixels are alike: a
    // channel at or above 1.0 reads as 255, a negative one as 0.
    const std::string name = QFile::encodeName(file).toStdString();
    const int out = ::open(name.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(out, 0);
    const auto paint = [&](const std::array<Colour, 4>& colours, int firstRow) {
        std::vector<std::uint8_t> row(std::size_t{4} * kBlock * 8);
        for (int r = firstRow; r < firstRow + kBlock; ++r) {
            for (std::size_t x = 0; x < 4 * kBlock; ++x) {
                const Colour c = colours[x / kBlock];
                // An even number from 0 to 0x1FFE. Added to 0x2001 it gives 0x2001 to 0x3FFF,
                // above the 1.0 that 64-bit bitmaps store as 0x2000; added to 0x8001 it gives
                // 0x8001 to 0x9FFF, negative as a signed value. The sums are odd, so the low byte
                // is never zero, and each channel still reads as exactly 255 or 0.
                const auto unique =
                    static_cast<std::uint32_t>((static_cast<std::size_t>(r) * 4 * kBlock + x) % 0x1000 * 2);
                const std::uint8_t channels[4] = {blueOf(c), greenOf(c), redOf(c), 255}; // alpha last
                for (std::size_t i = 0; i < 4; ++i)
                    put(row, x * 8 + i * 2, (channels[i] != 0 ? 0x2001u : 0x8001u) + unique, 2);
            }
            // Rows are counted from the start of the file, so firstRow 0 is the bottom of the
            // image and 16384 - 512 = 15872 begins its top row. The product is computed in 64
            // bits.
            ASSERT_EQ(::pwrite(out, row.data(), row.size(), static_cast<off_t>(kPixelsAt + r * kRowBytes)),
                static_cast<ssize_t>(row.size()));
        }
    };
    const std::array<Colour, 4> bottom{rgb(255, 0, 0), rgb(0, 255, 0), rgb(0, 0, 255), clWhite};
    paint(bottom, 0);
    // These colours must not appear in the result. If the cut came too late or had no effect, the
    // top row would show them instead of black.
    paint({rgb(255, 255, 0), rgb(0, 255, 255), rgb(255, 0, 255), clWhite}, kSide - kBlock);
    ::close(out);

    // Once Open has read the bottom row's pixels, and well before it comes
    // to the top row's, the file is cut to 4 KiB under it. The reader is
    // this thread: its count of bytes read says how far it has come, with
    // room for the little it reads besides.
    const pid_t reader = ::gettid();
    // The count covers the thread's whole life, so the target below is set relative to its value
    // now.
    const std::optional<std::uint64_t> before = bytesReadBy(reader);
    if (!before)
        GTEST_SKIP() << "this kernel counts no bytes read per thread";
    // 512 rows of 131072 bytes are 64 MiB, and 16 MiB of margin makes about 80 MiB. The top row's
    // pixels begin near 1984 MiB, which leaves the cutter, polling every millisecond, a wide
    // stretch to act in.
    const std::uint64_t bottomRead = *before + kPixelsAt + kBlock * kRowBytes + (std::uint64_t{16} << 20);
    // The links under /proc/self/fd show resolved paths, so the comparison would fail if the
    // temporary folder were reached through a symbolic link.
    const std::filesystem::path canonical = std::filesystem::canonical(name);
    std::atomic<bool> cutWhileOpen{false};
    std::jthread cutter([&](std::stop_token stop) {
        while (!stop.stop_requested() && bytesReadBy(reader).value_or(0) < bottomRead)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The loop also ends on a stop request, and then the file is left alone. The descriptor is
        // looked up after the cut: if it is still open then, the file shrank while Open held it.
        if (!stop.stop_requested() && ::truncate(canonical.c_str(), 4096) == 0)
            cutWhileOpen = processHasOpen(canonical);
    });
    d.dialogs.openFiles.push_back(file);
    d.form->Open1->trigger();
    // Ends the cutter if the count never reached its target, for example when Open failed early.
    // Joining before the checks means its result is final when it is read.
    cutter.request_stop();
    cutter.join();

    EXPECT_TRUE(cutWhileOpen) << "the file was not cut while Open read it";
    ASSERT_EQ(d.dialogs.kinds(), QList<Kind>{Kind::OpenFile});
    EXPECT_EQ(title(), QStringLiteral("Tesmora ：") + file);
    // The bottom row as it was read; pixels past the end of the file read
    // as 0, black at 64 bits, and so does every block that holds any.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(d.image().GetPixel(x, y), y == 31 && x < 4 ? bottom[static_cast<std::size_t>(x)] : clBlack)
                << x << "," << y;
}

// Unlike a failed Open, a failed Save As does move the document to the new name, extension
// included. The image must stay marked as modified, because nothing was written.
TEST_F(Commands, FailedSaveAsShowsTheErrorAndKeepsTheImageModified)
{
    draw(1, 1);
    const QString target = path("no/such/folder/x.bmp");
    d.dialogs.saveFiles.push_back(path("no/such/folder/x"));
    d.form->SaveAs1->trigger();
    ASSERT_EQ(d.dialogs.kinds(), (QList<Kind>{Kind::SaveFile, Kind::Error}));
    EXPECT_EQ(d.dialogs.shown[1].caption, QStringLiteral("Tesmora"));
    EXPECT_EQ(d.dialogs.shown[1].text, QStringLiteral("ﾌｧｲﾙ %1 を作成できません.").arg(target));
    EXPECT_EQ(title(), QStringLiteral("Tesmora ：") + target);
    EXPECT_TRUE(d.form->document().modified());
}

TEST_F(Commands, AnInterruptedSaveLeavesThePreviousFileIntact)
{
    d.dialogs.saveFiles.push_back(path("keep.bmp"));
    d.form->SaveAs1->trigger();
    const QByteArray before = readAll(path("keep.bmp"));
    ASSERT_FALSE(before.isEmpty());

    // A file-size limit stands in for a full disk: the write stops part way.
    draw(5, 5);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // By default the signal for exceeding the size limit ends the process. Ignored, it turns into
    // an ordinary write error that the save can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = old;
    // Only the soft limit is lowered. The hard limit stays, so the process is allowed to raise the
    // soft one again afterwards.
    tiny.rlim_cur = 100;
    setrlimit(RLIMIT_FSIZE, &tiny);
    d.form->Save1->trigger();
    // The limit is process-wide, so it is lifted before any check can leave the test. The handler
    // comes back second, so that no write meets the small limit with the default action in place.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    ASSERT_EQ(d.dialogs.kinds(), (QList<Kind>{Kind::SaveFile, Kind::Error}));
    EXPECT_EQ(readAll(path("keep.bmp")), before);
    EXPECT_TRUE(d.form->document().modified());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("keep.bmp")})
        << "no temporary file is left behind";
}

// The ".bmp" name derived from an ".ico" document is not the file that was opened, so an existing
// one is treated as someone else's. Declining keeps the ".ico" name, and a second Save asks again.
TEST_F(Commands, SaveOfAnIcoDocumentAsksBeforeReplacingAnotherBmp)
{
    Surface pic(32, 32, clRed);
    writeFile(path("x.ico"), bmpBytes(pic));
    writeFile(path("x.bmp"), "someone else's");
    d.dialogs.openFiles.push_back(path("x.ico"));
    d.form->Open1->trigger();
    // Makes the document modified, so that the cleared state at the end can only come from the
    // save that was accepted.
    draw(0, 0);

    d.dialogs.shown.clear();
    d.dialogs.answers.push_back(false);
    d.form->Save1->trigger();
    ASSERT_EQ(d.dialogs.kinds(), QList<Kind>{Kind::Question});
    EXPECT_EQ(d.dialogs.shown[0].text, kOverwriteQuestion);
    EXPECT_EQ(readAll(path("x.bmp")), QByteArray("someone else's"));
    EXPECT_EQ(title(), QStringLiteral("Tesmora ：") + path("x.ico"));

    d.dialogs.answers.push_back(true);
    d.form->Save1->trigger();
    EXPECT_TRUE(readBmp(path("x.bmp")));
    EXPECT_EQ(title(), QStringLiteral("Tesmora ：") + path("x.bmp"));
    EXPECT_FALSE(d.form->document().modified());
}

// Save on y.ico turns to y.bmp and keeps that name although the write fails. The folder in the way
// brings up no overwrite question, only the error.
TEST_F(Commands, AFailedSaveUnderTheBmpNameShowsThatNameInBothCaptions)
{
    // The ".bmp" name is a folder, so writing there fails.
    writeFile(path("y.ico"), bmpBytes(Surface(32, 32, clRed)));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("y.bmp")));
    d.dialogs.openFiles.push_back(path("y.ico"));
    d.form->Open1->trigger();
    draw(0, 0);

    d.dialogs.shown.clear();
    d.form->Save1->trigger();
    ASSERT_EQ(d.dialogs.kinds(), QList<Kind>{Kind::Error});
    EXPECT_EQ(d.form->document().file_name(), path("y.bmp").toStdString());
    EXPECT_EQ(title(), QStringLiteral("Tesmora ：") + path("y.bmp"));
    EXPECT_EQ(d.form->filename1Caption(), QStringLiteral("ﾌｧｲﾙﾈｰﾑ：") + path("y.bmp"));
    EXPECT_TRUE(d.form->document().modified());
}

TEST_F(Commands, ClosingWithUnsavedWorkAsksYesNoCancel)
{
    struct Case {
        const char* name;
        bool modified;
        // Empty when no question is expected, so none is queued.
        std::optional<YesNoCancel> answer;
        // Used only with "はい", where an empty value means that the Save As dialog is cancelled.
        std::optional<QString> saveAs;
        bool closes;
        bool saved;
    };
    const Case cases[] = {
        {"unmodified closes at once", false, std::nullopt, std::nullopt, true, false},
        {"はい and saved closes", true, YesNoCancel::Yes, path("c.bmp"), true, true},
        {"はい but Save As cancelled stays", true, YesNoCancel::Yes, std::nullopt, false, false},
        {"はい but the write failed stays", true, YesNoCancel::Yes, path("no/dir/c.bmp"), false, false},
        {"いいえ closes without saving", true, YesNoCancel::No, std::nullopt, true, false},
        {"ｷｬﾝｾﾙ (also Escape, the close box) stays", true, YesNoCancel::Cancel, std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormDriver f;
        if (c.modified) {
            f.press(FormDriver::pixel(3, 3));
            f.release(FormDriver::pixel(3, 3));
        }
        if (c.answer)
            f.dialogs.closeAnswers.push_back(*c.answer);
        // An empty optional compares unequal to Yes, so the unmodified case queues nothing here.
        if (c.answer == YesNoCancel::Yes)
            f.dialogs.saveFiles.push_back(c.saveAs);
        // The second case saves c.bmp. Left there, it would make the later cases, which expect no
        // such file, fail.
        QFile::remove(path("c.bmp"));

        f.form->Exit1->trigger();

        EXPECT_EQ(f.form->isVisible(), !c.closes);
        // Shows that the close question was really asked in the cases that queued an answer.
        EXPECT_TRUE(f.dialogs.closeAnswers.empty());
        EXPECT_EQ(QFile::exists(path("c.bmp")), c.saved);
        if (c.answer) {
            ASSERT_EQ(f.dialogs.shown[0].kind, Kind::YesNoCancelQuestion);
            EXPECT_EQ(f.dialogs.shown[0].caption, QStringLiteral("情報"));
            EXPECT_EQ(f.dialogs.shown[0].text, kSaveQuestion);
        }
        if (!c.closes) {
            EXPECT_EQ(f.image().GetPixel(3, 3), clBlack) << "the drawing is still there";
            EXPECT_TRUE(f.form->document().modified());
        }
    }
}

} // namespace
} // namespace tesmora
