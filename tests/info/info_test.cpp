#include "core/application.h"
#include "tests/support/form_driver.h"

#include <QFile>
#include <QHelpEvent>
#include <QTemporaryDir>
#include <QToolTip>

#include <gtest/gtest.h>

namespace tesmora {
namespace {

using testing::FormDriver;
using Kind = testing::ScriptedDialogs::Kind;

// What a tooltip on the widget would show now.
QString tooltipShown(QWidget* w)
{
    const QPoint at(5, 5);
    // Sending the help event directly skips the hover delay, and sendEvent returns only after the
    // widget has handled it, so the tooltip can be read on the next line.
    QHelpEvent help(QEvent::ToolTip, at, w->mapToGlobal(at));
    QApplication::sendEvent(w, &help);
    const QString text = QToolTip::isVisible() ? QToolTip::text() : QString();
    QToolTip::hideText();
    return text;
}

TEST(CoordinateHint, RepeatsTheLastPixelUnderThePointerOnBothLabels)
{
    FormDriver d;
    TForm1& f = *d.form;
    QTest::mouseMove(f.pos_y, QPoint(3, 3));
    EXPECT_EQ(f.pos_x->toolTip(), QStringLiteral("X:0,Y:0"));
    EXPECT_EQ(f.pos_y->toolTip(), QStringLiteral("X:0,Y:0"));

    // The pointer leaves the image for pos_x only, yet both labels must then give pixel 3,4.
    d.moveTo(FormDriver::pixel(3, 4));
    QTest::mouseMove(f.pos_x, QPoint(3, 3));
    EXPECT_EQ(f.pos_x->toolTip(), QStringLiteral("X:3,Y:4"));
    EXPECT_EQ(f.pos_y->toolTip(), QStringLiteral("X:3,Y:4"));
    EXPECT_EQ(tooltipShown(f.pos_y), QStringLiteral("X:3,Y:4"));
}

TEST(InformationMessages, ShowTheirTextsInTheSimpleBox)
{
    FormDriver d;
    TForm1& f = *d.form;
    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("a.bmp"));

    f.filename1->trigger();
    f.N3->trigger();
    f.About1->trigger();
    // The path must be queued before SaveAs1 is triggered, because the dialog is answered during
    // that call.
    d.dialogs.saveFiles.push_back(saved);
    f.SaveAs1->trigger();
    f.filename1->trigger();

    const auto& shown = d.dialogs.shown;
    // This has to be an ASSERT: the checks below index shown up to 4 and would run past the end of
    // a shorter list.
    ASSERT_EQ(
        d.dialogs.kinds(), (QList<Kind>{Kind::Message, Kind::Message, Kind::Message, Kind::SaveFile, Kind::Message}));
    // Index 3 is the save dialog, so it is left out of the caption check.
    for (int i : {0, 1, 2, 4})
        EXPECT_EQ(shown[i].caption, QStringLiteral("Tesmora"));
    EXPECT_EQ(shown[0].text, QStringLiteral("ﾌｧｲﾙﾈｰﾑ："));
    EXPECT_EQ(shown[1].text, QStringLiteral("機種によってグラフィックをロードした時に色がおかしくなる事があります"));
    EXPECT_EQ(shown[2].text, QStringLiteral("Tesmora\nﾊﾞｰｼﾞｮﾝ ") + QLatin1String(kApplicationVersion));
    EXPECT_EQ(shown[4].text, QStringLiteral("ﾌｧｲﾙﾈｰﾑ：") + saved);
    // The same path follows the title in the window caption.
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Tesmora ：") + saved);
}

TEST(InformationMessages, ChangeNeitherImageNorState)
{
    // A named document, drawn on since it was saved: a message that started
    // a new one, or saved this one, would show.
    FormDriver d;
    TForm1& f = *d.form;
    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("drawn.bmp"));
    const auto dot = [&d](int x, int y) {
        d.press(FormDriver::pixel(x, y));
        d.release(FormDriver::pixel(x, y));
    };
    dot(3, 4);
    d.dialogs.saveFiles.push_back(saved);
    f.SaveAs1->trigger();
    // Drawing again after the save makes the document modified while it keeps its file name.
    dot(20, 9);
    const std::string name = f.document().file_name();
    ASSERT_EQ(name, QFile::encodeName(saved).toStdString());
    ASSERT_TRUE(f.document().modified());
    // A copy is needed here, as a view of the live pixels would change along with the image and
    // always compare equal.
    const std::vector<Colour> before(d.image().pixels().begin(), d.image().pixels().end());
    ASSERT_EQ(d.image().GetPixel(3, 4), clBlack);
    ASSERT_EQ(d.image().GetPixel(20, 9), clBlack);
    const std::size_t steps = f.history().size();

    f.filename1->trigger();
    f.N3->trigger();
    f.About1->trigger();
    QTest::mouseMove(f.pos_x, QPoint(2, 2));
    EXPECT_TRUE(std::equal(before.begin(), before.end(), d.image().pixels().begin()));
    EXPECT_TRUE(f.document().modified());
    EXPECT_EQ(f.document().file_name(), name);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Tesmora ：") + saved);
    EXPECT_EQ(f.history().size(), steps) << "a message is no step";
}

} // namespace
} // namespace tesmora
