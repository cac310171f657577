#include "app/look/style.h"
#include "core/qt/qt_colour.h"
#include "tests/support/form_driver.h"

#include <QLabel>
#include <QScreen>

#include <string>

#include <gtest/gtest.h>

namespace tesmora {
namespace {

using testing::FormDriver;

// What a view widget paints, compared with its surface pixel by pixel.
void expectShows(ImageView* view, const Surface& s)
{
    const QImage shown = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), QSize(s.width(), s.height()));
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            ASSERT_EQ(shown.pixel(x, y), toQRgb(s.GetPixel(x, y)))
                << view->objectName().toStdString() << " pixel " << x << "," << y;
}

TEST(Views, ShowTheirSurfacesAfterEveryStepOfEveryStroke)
{
    FormDriver d;
    TForm1& f = *d.form;
    QToolButton* tools[] = {f.dot, f.line, f.rects, f.fillrects, f.en, f.fillen};
    const QPoint path[] = {FormDriver::pixel(20, 24), FormDriver::pixel(26, 17), FormDriver::pixel(2, 30),
        FormDriver::pixel(2, 30) + QPoint(3, 2), {-40, 300}, FormDriver::pixel(9, 1)};
    int start = 3;
    for (QToolButton* tool : tools) {
        SCOPED_TRACE(tool->objectName().toStdString());
        d.selectTool(tool);
        d.press(FormDriver::pixel(start, start + 1));
        for (const QPoint& p : path) {
            d.moveTo(p);
            ASSERT_NO_FATAL_FAILURE(expectShows(f.Image2, f.surfaces().Image2));
            ASSERT_NO_FATAL_FAILURE(expectShows(f.Image1, f.surfaces().Image1));
        }
        d.release(path[std::size(path) - 1]);
        ASSERT_NO_FATAL_FAILURE(expectShows(f.Image2, f.surfaces().Image2));
        ASSERT_NO_FATAL_FAILURE(expectShows(f.Image1, f.surfaces().Image1));
        start += 4;
    }
    f.Undo1Click();
    ASSERT_NO_FATAL_FAILURE(expectShows(f.Image2, f.surfaces().Image2));
    d.dialogs.answers.push_back(false); // no saving before New
    f.New1Click();
    ASSERT_NO_FATAL_FAILURE(expectShows(f.Image2, f.surfaces().Image2));
}

// Where two pictures differ, for a failure message.
std::string firstDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return "sizes " + std::to_string(a.width()) + "x" + std::to_string(a.height()) + " and " +
            std::to_string(b.width()) + "x" + std::to_string(b.height());
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return "pixel " + std::to_string(x) + "," + std::to_string(y);
    return {};
}

// What the window shows: on the offscreen platform a grab of the screen is
// a copy of the window's backing store, where the straight painting of a
// drag step goes.
QImage shownOnScreen(QWidget& w)
{
    return w.screen()->grabWindow(w.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// Painting straight into the window must leave exactly what Qt's own
// repaint of the same widgets would: views and coordinate labels alike.
TEST(Views, WhatTheWindowShowsAfterEachStepIsWhatItsWidgetsPaint)
{
    FormDriver d;
    TForm1& f = *d.form;
    // Long texts to widen the labels, then short ones again.
    const QPoint path[] = {FormDriver::pixel(20, 24), FormDriver::pixel(26, 17), {-100, -90}, FormDriver::pixel(9, 1),
        {2000, 300}, FormDriver::pixel(3, 3)};
    for (QToolButton* tool : {f.line, f.fillen}) {
        SCOPED_TRACE(tool->objectName().toStdString());
        d.selectTool(tool);
        d.press(FormDriver::pixel(4, 5));
        for (const QPoint& p : path) {
            d.moveTo(p);
            ASSERT_EQ(firstDifference(shownOnScreen(f), f.grab().toImage().convertToFormat(QImage::Format_RGB32)), "")
                << "after the move to " << p.x() << "," << p.y();
        }
        d.release(path[std::size(path) - 1]);
        QCoreApplication::sendPostedEvents();
        ASSERT_EQ(firstDifference(shownOnScreen(f), f.grab().toImage().convertToFormat(QImage::Format_RGB32)), "");
    }
}

// A pen press paints its pixel into the image, and the actual-size view
// shows it at once; only the magnified view waits for the next move.
TEST(Views, APenPressShowsInTheImageAtOnceAndInTheMagnifiedViewAtTheMove)
{
    FormDriver d;
    TForm1& f = *d.form;
    QCoreApplication::sendPostedEvents();
    const QPoint inImage = f.Image1->mapTo(&f, QPoint(5, 6));
    const QPoint inView = f.Image2->mapTo(&f, FormDriver::pixel(5, 6));

    d.press(FormDriver::pixel(5, 6));
    ASSERT_EQ(f.surfaces().Image1.GetPixel(5, 6), clBlack);
    EXPECT_EQ(shownOnScreen(f).pixel(inImage), qRgb(0, 0, 0)) << "the image shows the pressed pixel";
    EXPECT_EQ(shownOnScreen(f).pixel(inView), toQRgb(clOlive)) << "the magnified view waits";

    d.moveTo(FormDriver::pixel(5, 6));
    EXPECT_EQ(shownOnScreen(f).pixel(inView), qRgb(0, 0, 0));
    d.release(FormDriver::pixel(5, 6));
}

// A coordinate label keeps its size while only its digits change, so a
// move repaints no more than the label, and grows when a digit or the minus
// sign comes; "Y:17" and "Y:24" differ in width in a proportional face.
TEST(Views, CoordinateLabelsKeepTheirSizeWhileOnlyDigitsChange)
{
    FormDriver d;
    TForm1& f = *d.form;
    d.moveTo(FormDriver::pixel(17, 17));
    const QSize x = f.pos_x->size();
    const QSize two = f.pos_y->size();
    for (const int v : {24, 10, 31, 11}) {
        d.moveTo(FormDriver::pixel(v, v));
        EXPECT_EQ(f.pos_x->size(), x) << v;
        EXPECT_EQ(f.pos_y->size(), two) << v;
    }
    // The view keeps the pointer while a button is held; the right one
    // draws nothing.
    d.press(FormDriver::pixel(11, 11), Qt::RightButton);
    d.moveTo(FormDriver::pixel(-12, -12) + QPoint(4, 4));
    EXPECT_EQ(f.pos_y->text(), QStringLiteral("Y:-11"));
    EXPECT_GT(f.pos_y->width(), two.width());
    EXPECT_GE(f.pos_y->width(), f.pos_y->sizeHint().width()) << "the whole text shows";
    d.release(FormDriver::pixel(-12, -12) + QPoint(4, 4), Qt::RightButton);
}

// Two widgets side by side on an opaque parent, so each is painted over
// the same background, and the parent's picture of each.
template <typename Ours, typename Theirs, typename Setup> void expectPaintsAlike(Setup setup, QSize size)
{
    QWidget parent;
    parent.setAutoFillBackground(true);
    parent.resize(size.width() * 2 + 10, size.height());
    auto* ours = new Ours(QString(), &parent);
    auto* theirs = new Theirs(QString(), &parent);
    ours->setGeometry(0, 0, size.width(), size.height());
    theirs->setGeometry(size.width() + 10, 0, size.width(), size.height());
    setup(*ours);
    setup(*theirs);
    parent.show();
    (void)QTest::qWaitForWindowExposed(&parent);
    const QImage picture = parent.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Painted a second time, from whatever the widget kept.
    const QImage again = parent.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb background = picture.pixel(size.width() + 5, 0);
    int painted = 0;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            painted += picture.pixel(x, y) != background ? 1 : 0;
            ASSERT_EQ(picture.pixel(x, y), picture.pixel(x + size.width() + 10, y)) << x << "," << y;
            ASSERT_EQ(again.pixel(x, y), picture.pixel(x, y)) << x << "," << y;
        }
    }
    EXPECT_GT(painted, 10) << "the widgets painted something";
}

// Our label and Qt's, told the same text the way each is told.
void setLabelText(CoordinateLabel& l, const QString& text) { l.setTextAndUpdate(text); }
void setLabelText(QLabel& l, const QString& text) { l.setText(text); }

TEST(CoordinateLabel, PaintsWhatALabelPaints)
{
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPixelSize(15);
    for (const QString& text : {QStringLiteral("X:0"), QStringLiteral("Y:-12"), QStringLiteral("X:31")}) {
        SCOPED_TRACE(text.toStdString());
        expectPaintsAlike<CoordinateLabel, QLabel>(
            [&](auto& l) {
                l.setFont(font);
                setLabelText(l, text);
            },
            {40, 15});
    }
}

// The label paints what lies beneath it itself; on a frame and a coloured
// parent, through changes of text, it must look as a plain label does there.
TEST(CoordinateLabel, OnAFrameLooksAsALabelDoes)
{
    QWidget window;
    window.resize(200, 40);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(200, 180, 90));
    window.setPalette(palette);
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPixelSize(15);
    // Frame and label as the window has them: the label covers the frame's
    // top line, its right end and its bottom, corners included.
    auto place = [&](int left, auto* label) {
        auto* frame = new QFrame(&window);
        frame->setFrameShape(QFrame::Box);
        frame->setFrameShadow(QFrame::Sunken);
        frame->setGeometry(left, 4, 81, 17);
        label->setParent(&window);
        label->setFont(font);
        label->setGeometry(left + 48, 4, 33, 17);
        return label;
    };
    CoordinateLabel* ours = place(0, new CoordinateLabel);
    QLabel* theirs = place(100, new QLabel);
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
    for (const QString& text : {QStringLiteral("X:0"), QStringLiteral("X:-12"), QStringLiteral("X:0")}) {
        SCOPED_TRACE(text.toStdString());
        ours->setTextAndUpdate(text);
        theirs->setText(text);
        const QImage picture = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 100; ++x)
                ASSERT_EQ(picture.pixel(x, y), picture.pixel(x + 100, y)) << x << "," << y;
        // The picture painted straight into a window is what the window
        // shows there.
        const QImage straight = ours->picture().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(straight.size(), ours->size());
        for (int y = 0; y < ours->height(); ++y)
            for (int x = 0; x < ours->width(); ++x)
                ASSERT_EQ(straight.pixel(x, y), picture.pixel(ours->x() + x, ours->y() + y)) << x << "," << y;
    }
}

TEST(CoordinateLabel, SizeHintIsTheLabelsForEachText)
{
    CoordinateLabel ours;
    QLabel theirs;
    for (const QString& text : {QStringLiteral("X:0"), QStringLiteral("Y:-12"), QStringLiteral("X:0")}) {
        ours.setTextAndUpdate(text);
        theirs.setText(text);
        EXPECT_EQ(ours.sizeHint(), theirs.sizeHint()) << text.toStdString();
    }
    QFont big = ours.font();
    big.setPixelSize(30);
    ours.setFont(big);
    theirs.setFont(big);
    EXPECT_EQ(ours.sizeHint(), theirs.sizeHint()) << "a new font is measured anew";
}

TEST(Style, DrawsTheExtensionArrowsAndLeavesTheRestToTheDesktopStyle)
{
    TesmoraStyle ours;
    const QStyle& style = ours;
    for (const QStyle::StandardPixmap arrow :
        {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
        const QIcon icon = style.standardIcon(arrow);
        ASSERT_FALSE(icon.isNull());
        EXPECT_EQ(icon.availableSizes(), QList<QSize>{QSize(8, 8)});
    }
    EXPECT_FALSE(style.standardIcon(QStyle::SP_MessageBoxWarning).isNull());
}

} // namespace
} // namespace tesmora
