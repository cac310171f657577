#include "app/widgets/image_view.h"

#include "core/image_size.h"
#include "core/qt/qt_colour.h"
#include "core/tool.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace tesmora {

ImageView::ImageView(const Surface& surface, QWidget* parent) :
    QWidget(parent), m_surface(surface), m_shown(surface.width(), surface.height(), QImage::Format_RGB32)
{
    setFixedSize(surface.width(), surface.height());
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_StaticContents);
    convert(QRect(0, 0, surface.width(), surface.height()));
}

namespace {

// toQRgb over a row, four pixels at a time where the processor allows.
void convertRow(const Colour* src, QRgb* dst, int n)
{
    int i = 0;
#ifdef __SSE2__
    const __m128i low = _mm_set1_epi32(0xFF);
    const __m128i green = _mm_set1_epi32(0xFF00);
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (; i + 4 <= n; i += 4) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i red = _mm_slli_epi32(_mm_and_si128(c, low), 16);
        const __m128i blue = _mm_and_si128(_mm_srli_epi32(c, 16), low);
        const __m128i rgb = _mm_or_si128(_mm_or_si128(red, _mm_and_si128(c, green)), _mm_or_si128(blue, opaque));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), rgb);
    }
#endif
    for (; i < n; ++i)
        dst[i] = toQRgb(src[i]);
}

} // namespace

void ImageView::convert(const QRect& area)
{
    if (area.isEmpty())
        return;
    // bits() once: scanLine() would check for sharing on every row.
    uchar* bits = m_shown.bits();
    const qsizetype stride = m_shown.bytesPerLine();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        auto* dst = reinterpret_cast<QRgb*>(bits + y * stride);
        convertRow(m_surface.row(y) + area.left(), dst + area.left(), area.width());
    }
}

QRect ImageView::takeSurfaceChanges()
{
    // Only the pixels that differ from what was last taken in are converted
    // and repainted: a drag step usually changes a handful. The pixels taken
    // in are kept as they were, so whole rows compare at memory speed.
    const int w = m_surface.width();
    const int h = m_surface.height();
    const auto pixels = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    if (m_taken.size() != pixels) {
        m_taken.assign(m_surface.pixels().begin(), m_surface.pixels().end());
        const QRect all(0, 0, w, h);
        convert(all);
        return all;
    }
    QRect changed;
    for (int y = 0; y < h; ++y) {
        const Colour* src = m_surface.row(y);
        Colour* taken = m_taken.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
        if (std::equal(src, src + w, taken))
            continue;
        int left = 0;
        while (src[left] == taken[left])
            ++left;
        int right = w - 1;
        while (src[right] == taken[right])
            --right;
        std::copy(src + left, src + right + 1, taken + left);
        const QRect row(left, y, right - left + 1, 1);
        convert(row);
        changed |= row;
    }
    return changed;
}

QRect ImageView::takeSurfaceChanges(std::span<const QRect> areas)
{
    // One box is repainted: a region of many would be painted span by span,
    // which Qt farms out to worker threads at a cost far above the copy.
    QRect changed;
    for (const QRect& area : areas) {
        const QRect r = area & rect();
        convert(r);
        changed |= r;
    }
    return changed;
}

void ImageView::focusInEvent(QFocusEvent* event)
{
    // Only a focus that came from the keyboard shows: a click into the view
    // leaves the window as mouse users know it.
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
        emit keyboardFocusChanged(true);
    QWidget::focusInEvent(event);
}

void ImageView::focusOutEvent(QFocusEvent* event)
{
    emit keyboardFocusChanged(false);
    QWidget::focusOutEvent(event);
}

void ImageView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Nearest neighbour at any screen scale, so pixels and grid stay crisp.
    // The whole image is drawn from its origin, clipped to what needs
    // repainting, so a partial repaint on a scaled screen lands on exactly
    // the device pixels a full one would.
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(QRect(QPoint(0, 0), size()), m_shown);
    if (m_keyCursor) {
        // Black dashes on white stand out on any pixel colour.
        const QRect frame = keyCursorArea().adjusted(0, 0, -1, -1);
        p.setPen(QPen(Qt::white, 0));
        p.drawRect(frame);
        QPen dashes(Qt::black, 0);
        dashes.setDashPattern({2, 2});
        p.setPen(dashes);
        p.drawRect(frame);
    }
    if (!m_outline.empty()) {
        // Black dashes on white, on the grid lines around the selection:
        // seen on any pixel colour, and never taken for a pixel.
        p.setPen(QPen(Qt::white, 0));
        p.drawLines(m_outline.data(), static_cast<int>(m_outline.size()));
        QPen dashes(Qt::black, 0);
        dashes.setDashPattern({2, 2});
        p.setPen(dashes);
        p.drawLines(m_outline.data(), static_cast<int>(m_outline.size()));
    }
    if (m_axes.any()) {
        // Magenta dashes on white: the grid line they lie on is never part
        // of the image, and no single colour could be told from a pixel.
        QPen white(Qt::white, 0);
        QPen dashes(QColor(255, 0, 255), 0);
        dashes.setDashPattern({3, 3});
        for (const QRect& axis : {leftRightAxisArea(), topBottomAxisArea()}) {
            if (axis.isEmpty())
                continue;
            const QLine along =
                axis.width() == 1 ? QLine(axis.topLeft(), axis.bottomLeft()) : QLine(axis.topLeft(), axis.topRight());
            p.setPen(white);
            p.drawLine(along);
            p.setPen(dashes);
            p.drawLine(along);
        }
    }
}

void ImageView::setSelectionOutline(const Outline& outline)
{
    // A grid corner is the top-left of its pixel's cell; the image's far
    // edge lies on the view's last column and row.
    const auto at = [this](Point corner) {
        return QPoint(std::min(corner.x * kZoom, width() - 1), std::min(corner.y * kZoom, height() - 1));
    };
    std::vector<QLine> lines;
    QRegion area;
    for (const auto* segments : {&outline.horizontal, &outline.vertical}) {
        for (const GridSegment& s : *segments) {
            const QLine l(at(s.from), at(s.to));
            lines.push_back(l);
            area += QRect(l.p1(), l.p2()).normalized();
        }
    }
    if (lines == m_outline)
        return;
    update(m_outlineArea | area);
    m_outline = std::move(lines);
    m_outlineArea = area;
}

QRect ImageView::leftRightAxisArea() const { return m_axes.leftRight ? QRect(width() / 2, 0, 1, height()) : QRect(); }

QRect ImageView::topBottomAxisArea() const { return m_axes.topBottom ? QRect(0, height() / 2, width(), 1) : QRect(); }

void ImageView::setMirrorAxes(Mirror axes)
{
    if (axes == m_axes)
        return;
    const QRect before = leftRightAxisArea() | topBottomAxisArea();
    m_axes = axes;
    update(before | leftRightAxisArea() | topBottomAxisArea());
}

bool ImageView::overlayCrosses(const QRect& area) const
{
    return keyCursorArea().intersects(area) || leftRightAxisArea().intersects(area) ||
        topBottomAxisArea().intersects(area) || m_outlineArea.intersects(area);
}

QRect ImageView::keyCursorArea() const
{
    if (!m_keyCursor)
        return {};
    return {m_keyCursor->x() * kZoom, m_keyCursor->y() * kZoom, kZoom, kZoom};
}

void ImageView::setKeyCursor(std::optional<QPoint> cell)
{
    if (cell == m_keyCursor)
        return;
    const QRect before = keyCursorArea();
    m_keyCursor = cell;
    update(before | keyCursorArea());
}

Point ImageView::imagePixelAt(QPointF position) noexcept
{
    return {viewToImage(static_cast<int>(std::floor(position.x()))),
        viewToImage(static_cast<int>(std::floor(position.y())))};
}

void ImageView::mousePressEvent(QMouseEvent* event) { emit mousePressed(event); }

void ImageView::mouseMoveEvent(QMouseEvent* event)
{
    // The pointer is in use again: the keyboard cursor goes until the next key.
    setKeyCursor(std::nullopt);
    emit mouseMoved(event);
}

void ImageView::mouseReleaseEvent(QMouseEvent* event) { emit mouseReleased(event); }

void ImageView::keyPressEvent(QKeyEvent* event)
{
    event->ignore();
    emit keyPressed(event);
    if (!event->isAccepted())
        QWidget::keyPressEvent(event);
}

} // namespace tesmora
