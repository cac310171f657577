/*
 * These tests take pictures in and out of the editor by the clipboard and by dropping files on the
 * window. The clipboard belongs to the application and outlives each form, so a test puts there
 * what it needs before it pastes. Dropped data is sent to the form as drag events, and the outcome
 * is read from the image, the document and the list of dialogs shown. Answers to save prompts are
 * queued before the action that raises them.
 */
#include "formats/bmp.h"
#include "tests/support/form_driver.h"
#include "tests/support/pictures.h"

#include <QBuffer>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QWindow>

#include <gtest/gtest.h>

namespace tesmora {
namespace {

using testing::FormDriver;
using testing::picture;
using testing::rows;
using Kind = testing::ScriptedDialogs::Kind;

// With the pen the form starts with, this draws one black pixel and leaves the document modified,
// so a later New or drop asks about saving.
void dot(FormDriver& d, int x, int y)
{
    d.press(FormDriver::pixel(x, y));
    d.release(FormDriver::pixel(x, y));
}

TEST(Clipboard, CopyThenPasteBringsTheImageBackAndUndoTakesThePasteBack)
{
    FormDriver d;
    dot(d, 0, 0);
    dot(d, 2, 1);
    d.form->Copy1->trigger();

    // The clipboard owns this object and may delete it when its contents change, so data is read
    // only before the next change.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->data(QStringLiteral("image/png")).startsWith("\x89PNG"));
    // Converting to one known format lets the pixels be compared as plain ARGB values, whatever
    // format the image came back in.
    const QImage plain = qvariant_cast<QImage>(data->imageData()).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(plain.size(), QSize(32, 32));
    EXPECT_EQ(plain.pixel(0, 0), qRgba(0, 0, 0, 255));
    EXPECT_EQ(qAlpha(plain.pixel(1, 0)), 0) << "olive is transparent on the clipboard";

    d.dialogs.answers.push_back(false); // no saving before New
    d.form->New1->trigger();
    ASSERT_EQ(picture(d.image(), 3, 2), rows({"...", "..."}));

    // New has emptied the image, so the two dots can only come back from the clipboard.
    d.form->Paste1->trigger();
    EXPECT_EQ(picture(d.image(), 3, 2), rows({"#..", "..#"}));
    EXPECT_TRUE(d.form->document().modified());
    EXPECT_EQ(d.form->document().file_name(), "");
    EXPECT_EQ(picture(d.form->surfaces().Image2, 24, 1).substr(1, 8), "########") << "the view shows the paste";

    // Undo must lead to the blank image New left, not to the dots drawn before it.
    d.form->Undo1->trigger();
    EXPECT_EQ(picture(d.image(), 3, 2), rows({"...", "..."})) << "the checkpoint was taken just before the paste";
}

TEST(Clipboard, APastedPictureIsFittedAndItsTransparentPixelsBecomeOlive)
{
    FormDriver d;
    // 64 x 64: every 2 x 2 block ANDs into one pixel; alpha below 128 is olive.
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(qRgba(0, 0, 0, 255));
    // Columns 0 and 1 get alpha 127 and columns 2 and 3 alpha 128, one on each side of the limit.
    // Halved to 32 x 32, they become pixel 0, olive, and pixel 1, red; pixel 2 comes from the
    // black fill.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            image.setPixel(x, y, qRgba(255, 0, 0, x < 2 ? 127 : 128));
    // As another program offers it: PNG written by another encoder.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "PNG"));
    // Not deleted here: setMimeData() hands the object over to the clipboard.
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/png"), png);
    QGuiApplication::clipboard()->setMimeData(data);
    d.form->Paste1->trigger();
    EXPECT_EQ(d.image().GetPixel(0, 0), clOlive);
    EXPECT_EQ(d.image().GetPixel(1, 0), rgb(255, 0, 0));
    EXPECT_EQ(d.image().GetPixel(2, 0), clBlack);
    EXPECT_TRUE(d.form->document().modified());
    EXPECT_TRUE(d.dialogs.shown.isEmpty());
}

TEST(Clipboard, APictureTheReaderRefusesIsAnErrorAndNoPictureIsNothing)
{
    FormDriver d;
    dot(d, 0, 0);
    d.form->Copy1->trigger();
    const auto before = picture(d.image(), 3, 1);

    auto* refused = new QMimeData;
    // The data opens with the right PNG signature and goes on with plain text, so it is offered as
    // a PNG but cannot be read as one.
    refused->setData(QStringLiteral("image/png"), QByteArray("\x89PNG\r\n\x1a\n and then nothing"));
    QGuiApplication::clipboard()->setMimeData(refused);
    d.form->Paste1->trigger();
    ASSERT_EQ(d.dialogs.kinds(), QList<Kind>{Kind::Error});
    EXPECT_EQ(d.dialogs.shown.first().caption, QStringLiteral("Tesmora"));
    EXPECT_EQ(d.dialogs.shown.first().text, QStringLiteral("ｸﾘｯﾌﾟﾎﾞｰﾄﾞのｲﾒｰｼﾞは貼り付けられません."));
    EXPECT_EQ(picture(d.image(), 3, 1), before);

    // Nor the toolkit's own image, which nothing bounded when it was made.
    QGuiApplication::clipboard()->setImage(QImage(64, 64, QImage::Format_ARGB32));
    d.form->Paste1->trigger();
    // The list of dialogs grows through the whole test, so the first error is still in it and the
    // second must be the only addition.
    EXPECT_EQ(d.dialogs.kinds(), (QList<Kind>{Kind::Error, Kind::Error}));

    QGuiApplication::clipboard()->setText(QStringLiteral("hello"));
    d.form->Paste1->trigger();
    QGuiApplication::clipboard()->clear();
    d.form->Paste1->trigger();
    EXPECT_EQ(d.dialogs.kinds().size(), 2) << "text and an empty clipboard paste nothing and say nothing";
    EXPECT_EQ(picture(d.image(), 3, 1), before);
}

TEST(Clipboard, CopyAndPasteWaitWhileAStrokeIsUnderWay)
{
    FormDriver d;
    // The clipboard is empty here, yet Paste1 must be enabled at the end: its state follows the
    // stroke and not what there is to paste.
    QGuiApplication::clipboard()->clear();
    d.selectTool(d.form->rects);
    d.press(FormDriver::pixel(1, 1));
    d.moveTo(FormDriver::pixel(5, 5));
    EXPECT_FALSE(d.form->Copy1->isEnabled());
    EXPECT_FALSE(d.form->Paste1->isEnabled());
    d.release(FormDriver::pixel(5, 5));
    EXPECT_TRUE(d.form->Copy1->isEnabled());
    EXPECT_TRUE(d.form->Paste1->isEnabled());
}

// Sends a drag of data over the window and drops it; true when the window
// took the drag.
bool dragAndDrop(TForm1& form, QMimeData& data)
{
    const QPoint at(100, 100);
    // The events are sent straight to the form, so no real drag is needed. They hold only a
    // pointer to data, which the caller keeps alive throughout.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &enter);
    // A window that refuses the drag gets no drop from Qt, so none is sent here either.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &drop);
    return drop.isAccepted();
}

TEST(Drop, ALocalFileOpensAsOpenWouldAfterTheSavePrompt)
{
    QTemporaryDir dir;
    Surface small(16, 16, clOlive);
    small.SetPixel(0, 0, clBlack);
    const std::vector<std::uint8_t> bytes = bmp::encode(small);
    const QString file = dir.filePath(QStringLiteral("dropped.bmp"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    // Closing writes out what QFile still buffers, so that the form finds the whole file when it
    // opens it.
    f.close();

    FormDriver d;
    // Makes the document modified, without which the drop would have nothing to ask.
    dot(d, 5, 5);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(file)});
    d.dialogs.answers.push_back(false); // do not save the drawing
    EXPECT_TRUE(dragAndDrop(*d.form, data));
    EXPECT_EQ(d.dialogs.kinds(), QList<Kind>{Kind::Question});
    // The one black pixel at 0, 0 becomes a 2 x 2 block, and the dot at 5, 5 belongs to the
    // drawing that was given up.
    EXPECT_EQ(picture(d.image(), 3, 3), rows({"##.", "##.", "..."})) << "16 x 16 doubled";
    EXPECT_EQ(d.form->windowHandle()->title(), QStringLiteral("Tesmora ：") + file);
    EXPECT_FALSE(d.form->document().modified());
}

TEST(Drop, AnythingButOneLocalFileIsRefused)
{
    FormDriver d;
    QMimeData text;
    text.setText(QStringLiteral("hello"));
    QMimeData remote;
    remote.setUrls({QUrl(QStringLiteral("https://example.org/a.bmp"))});
    QMimeData two;
    two.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.bmp")), QUrl::fromLocalFile(QStringLiteral("/tmp/b.bmp"))});
    // One drag for each reason to refuse: no file at all, a file that is not local, and more than
    // one file.
    for (QMimeData* data : {&text, &remote, &two}) {
        EXPECT_FALSE(dragAndDrop(*d.form, *data));
    }
    EXPECT_TRUE(d.dialogs.shown.isEmpty());

    // Nor while a stroke is under way.
    QMimeData one;
    // The same kind of data as a drop that is taken, one local file, so only the stroke can be the
    // reason for refusing it. The file need not exist, as a refused drag opens nothing.
    one.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.bmp"))});
    d.press(FormDriver::pixel(1, 1));
    EXPECT_FALSE(dragAndDrop(*d.form, one));
    d.release(FormDriver::pixel(1, 1));
    EXPECT_TRUE(d.dialogs.shown.isEmpty());
}

} // namespace
} // namespace tesmora
