/*
 * Runs the export command through the real form, with scripted answers in place of the user's, and
 * checks the files that come out. A test queues a chosen file, and a yes or no where a question is
 * expected, before it triggers the action. It then looks at the dialogs that were shown and reads
 * the result from a temporary folder. The list of shown dialogs grows from one export to the next,
 * so a test clears it before checking the next one's dialogs.
 */
#include "core/byte_source.h"
#include "document/document_commands.h"
#include "formats/olive_alpha.h"
#include "formats/qt/picture_file.h"
#include "formats/qt/png_decoder.h"
#include "tests/support/form_driver.h"

#include <QFile>
#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

#include <map>

namespace tesmora {
namespace {

using testing::FormDriver;
using Kind = testing::ScriptedDialogs::Kind;

QByteArray readAll(const QString& path)
{
    // A file that cannot be opened gives an empty array, so an export that wrote nothing fails the
    // signature check instead of stopping the test program.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray bytesOf(const std::vector<std::uint8_t>& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// The exported file read back as Open reads it.
std::optional<std::vector<Colour>> readBack(const QString& path)
{
    // The array is a named local so that the memory handed to the source lives until the picture
    // has been read.
    const QByteArray bytes = readAll(path);
    MemorySource source(
        {reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())});
    return picture::readFitted(source, kImageSize, kImageSize);
}

struct Export : ::testing::Test {
    QString path(const QString& name) const { return dir.filePath(name); }
    // Declared before the driver, so the folder is removed after the form is gone. Each test gets
    // a fresh one, and names used in one test cannot clash with another's.
    QTemporaryDir dir;
    FormDriver d;
};

TEST_F(Export, WritesTheChosenFormatAndLeavesTheDocumentAsItWas)
{
    // The filter's extension is added to a name without the extension of a
    // format Export writes; a name with one keeps it.
    struct Case {
        const char* chosen;
        qsizetype filter;
        const char* written;
        const char* signature;
    };
    // The filter is an index into the dialog's list, 0 for PNG and 1 for the icon. A known
    // extension wins over the filter, as c.png shows, and its case does not matter, as d.ICO
    // shows. Export does not write .bmp, so e.bmp counts as a bare name and becomes e.bmp.png.
    const Case cases[] = {
        {"a", 0, "a.png", "\x89PNG"},
        {"b", 1, "b.ico", "\0\0\1\0"},
        {"c.png", 1, "c.png", "\x89PNG"},
        {"d.ICO", 0, "d.ICO", "\0\0\1\0"},
        {"e.bmp", 0, "e.bmp.png", "\x89PNG"},
    };
    // The drawn pixel gives the image something to compare and sets the modified mark, which an
    // export must leave set.
    d.press(FormDriver::pixel(3, 4));
    d.release(FormDriver::pixel(3, 4));
    const std::vector<Colour> image(d.image().pixels().begin(), d.image().pixels().end());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        d.dialogs.shown.clear();
        d.dialogs.exportFiles.push_back(ChosenFile{path(QString::fromUtf8(c.chosen)), c.filter});
        d.form->Export1->trigger();

        // A single dialog also means that no question and no error followed the choice.
        ASSERT_EQ(d.dialogs.kinds(), QList<Kind>{Kind::ExportFile});
        ASSERT_EQ(d.dialogs.shown[0].filters.size(), 2);
        EXPECT_EQ(d.dialogs.shown[0].filters[0].description, QStringLiteral("PNG (*.png)"));
        EXPECT_EQ(d.dialogs.shown[0].filters[1].description, QStringLiteral("ｱｲｺﾝ (*.ico)"));
        const QByteArray written = readAll(path(QString::fromUtf8(c.written)));
        // The length is given because the icon's signature begins with a zero byte, which would
        // otherwise end the text at once.
        EXPECT_TRUE(written.startsWith(QByteArray(c.signature, 4)));
        EXPECT_EQ(readBack(path(QString::fromUtf8(c.written))), image) << "olive comes back as olive";
        EXPECT_EQ(d.form->document().file_name(), "");
        EXPECT_EQ(d.form->windowHandle()->title(), QStringLiteral("Tesmora ："));
        EXPECT_TRUE(d.form->document().modified());
    }
}

TEST_F(Export, ABareNameGetsTheFormatOfTheFilterChosenWhereverItStands)
{
    // Each filter is chosen as the user chooses it, by its place in the list
    // the dialog shows; the file must be of the type that entry names.
    const std::map<QString, QByteArray> signatures{
        {QStringLiteral(".png"), QByteArray("\x89PNG", 4)},
        {QStringLiteral(".ico"), QByteArray("\0\0\1\0", 4)},
    };
    const QList<FileFilter>& filters = DocumentCommands::exportFilters();
    // A filter added to the list without a signature here stops the test, so a new format cannot
    // go unchecked.
    ASSERT_EQ(filters.size(), qsizetype(signatures.size()));
    for (qsizetype i = 0; i < filters.size(); ++i) {
        SCOPED_TRACE(filters[i].description.toStdString());
        // Drops the star from the pattern, so *.png gives .png. For the first filter the file
        // looked for is then bare0.png.
        const QString extension = filters[i].patterns.mid(1);
        ASSERT_TRUE(signatures.contains(extension));
        const QString name = QStringLiteral("bare%1").arg(i);
        d.dialogs.exportFiles.push_back(ChosenFile{path(name), i});
        d.form->Export1->trigger();
        EXPECT_TRUE(readAll(path(name + extension)).startsWith(signatures.at(extension)));
    }
}

TEST_F(Export, WritesAPngAtTheSizeChosenBesideTheTypesAndTheIconWhateverTheSize)
{
    d.press(FormDriver::pixel(3, 4));
    d.release(FormDriver::pixel(3, 4));
    const Surface& image = d.image();
    const struct {
        qsizetype option;
        int side;
        QString shown;
    } sizes[] = {
        {0, 32, QStringLiteral("32 × 32 (等倍)")},
        {1, 64, QStringLiteral("64 × 64 (2倍)")},
        {2, 128, QStringLiteral("128 × 128 (4倍)")},
        {3, 256, QStringLiteral("256 × 256 (8倍)")},
    };
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.side);
        d.dialogs.shown.clear();
        const QString name = QStringLiteral("s%1.png").arg(size.side);
        d.dialogs.exportFiles.push_back(ChosenFile{path(name), 0, size.option});
        d.form->Export1->trigger();
        ASSERT_EQ(d.dialogs.kinds(), QList<Kind>{Kind::ExportFile});
        const ExportChoice& offered = d.dialogs.shown[0].choice;
        EXPECT_EQ(offered.label, QStringLiteral("PNG の大きさ(&Z):"));
        ASSERT_EQ(offered.options.size(), 4);
        EXPECT_EQ(offered.options[size.option], size.shown);

        const QByteArray bytes = readAll(path(name));
        // The file is decoded at its own size. readBack would fit it to the image's size and so
        // hide a wrong width or height.
        const std::optional<ArgbPicture> png = png::decode(
            {reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())});
        ASSERT_TRUE(png);
        ASSERT_EQ(png->width, size.side);
        ASSERT_EQ(png->height, size.side);
        // At 256 this is 256 / 32 = 8, so the PNG's pixel (17, 9) must show the image's pixel (2,
        // 1).
        const int k = size.side / kImageSize;
        // Mismatches are counted and checked once, since a check for each pixel could report 65536
        // failures at the largest size.
        int wrong = 0;
        for (int y = 0; y < size.side; ++y) {
            for (int x = 0; x < size.side; ++x)
                wrong +=
                    png->pixels[static_cast<std::size_t>(y * size.side + x)] != argbOf(image.GetPixel(x / k, y / k));
        }
        EXPECT_EQ(wrong, 0) << "every pixel a block of " << k;
    }

    // The icon holds every size, whichever is chosen.
    d.dialogs.exportFiles.push_back(ChosenFile{path(QStringLiteral("any.ico")), 1, 3});
    d.form->Export1->trigger();
    EXPECT_EQ(readAll(path(QStringLiteral("any.ico"))), bytesOf(picture::encode(image, picture::Format::Ico)));
}

TEST_F(Export, AsksBeforeReplacingAFileAndReportsAFailedWrite)
{
    QFile existing(path("x.png"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("old");
    existing.close();

    d.dialogs.exportFiles.push_back(ChosenFile{path("x.png"), 0});
    // The answer to the question about overwriting: no here, which must leave the old bytes alone,
    // and yes in the next round.
    d.dialogs.answers.push_back(false);
    d.form->Export1->trigger();
    ASSERT_EQ(d.dialogs.kinds(), (QList<Kind>{Kind::ExportFile, Kind::Question}));
    EXPECT_EQ(d.dialogs.shown[1].text, QStringLiteral("このﾌｧｲﾙはすでに存在します。現在のﾌｧｲﾙを上書きしますか？"));
    EXPECT_EQ(readAll(path("x.png")), QByteArray("old"));

    d.dialogs.shown.clear();
    d.dialogs.exportFiles.push_back(ChosenFile{path("x.png"), 0});
    d.dialogs.answers.push_back(true);
    d.form->Export1->trigger();
    EXPECT_TRUE(readAll(path("x.png")).startsWith("\x89PNG"));

    d.dialogs.shown.clear();
    // The folder does not exist, so the file cannot be created. Nothing stands at that path
    // either, so an error is expected without a question before it.
    const QString nowhere = path("no/such/folder/y.png");
    d.dialogs.exportFiles.push_back(ChosenFile{nowhere, 0});
    d.form->Export1->trigger();
    ASSERT_EQ(d.dialogs.kinds(), (QList<Kind>{Kind::ExportFile, Kind::Error}));
    EXPECT_EQ(d.dialogs.shown[1].caption, QStringLiteral("Tesmora"));
    EXPECT_EQ(d.dialogs.shown[1].text, QStringLiteral("ﾌｧｲﾙ %1 を作成できません.").arg(nowhere));

    d.dialogs.shown.clear();
    // An empty choice stands for a dialog the user cancelled.
    d.dialogs.exportFiles.push_back(std::nullopt);
    d.form->Export1->trigger();
    EXPECT_EQ(d.dialogs.kinds(), QList<Kind>{Kind::ExportFile}) << "cancelled, nothing else happens";
}

} // namespace
} // namespace tesmora
