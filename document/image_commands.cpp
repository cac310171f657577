/*
 * Turns commands on the image into single history steps. Each command computes a full set of new
 * pixels from the current image and gives them to Document::edit together with a step kind. The
 * selection decides the extent: a transform is handed over to the document's floating piece, while
 * replacing and outlining are confined to the selected pixels. With nothing selected they act on
 * the whole image.
 */
#include "document/image_commands.h"

#include "surface/outline.h"

#include <array>
#include <cstddef>

namespace tesmora {

StepKind stepOf(Transform transform) noexcept
{
    switch (transform) {
    case Transform::FlipLeftRight: return StepKind::FlipLeftRight;
    case Transform::FlipTopBottom: return StepKind::FlipTopBottom;
    case Transform::RotateRight: return StepKind::RotateRight;
    case Transform::RotateLeft: return StepKind::RotateLeft;
    case Transform::Rotate180: return StepKind::Rotate180;
    case Transform::ShiftUp: return StepKind::ShiftUp;
    case Transform::ShiftDown: return StepKind::ShiftDown;
    case Transform::ShiftLeft: return StepKind::ShiftLeft;
    case Transform::ShiftRight: return StepKind::ShiftRight;
    }
    // Reached only by a value outside the listed transforms. The switch has no default, so a
    // compiler can warn when a new transform is given no step.
    return StepKind::FlipLeftRight;
}

bool transformImage(Document& document, Transform transform)
{
    // With a selection, only the selected pixels turn, about their own
    // centre, and float until they are put down.
    if (!document.selection().empty() || document.floating())
        return document.transformSelection(transform);
    const Surface& image = document.image();
    return document.edit(transformed(image.pixels(), image.width(), transform), stepOf(transform));
}

bool replaceColour(Document& document, Point pixel, Colour colour)
{
    const Surface& image = document.image();
    // Tested before GetPixel, since the colour to replace is read from the image at this very
    // point.
    if (!image.contains(pixel.x, pixel.y))
        return false;
    const Colour from = image.GetPixel(pixel.x, pixel.y);
    if (!document.selection().empty()) {
        // Within the selection only, and only when the click is in it.
        if (!document.selection().contains(pixel))
            return false;
        return document.edit(
            withColourReplaced(image.pixels(), from, colour, document.selection()), StepKind::ReplaceColour);
    }
    return document.edit(withColourReplaced(image.pixels(), from, colour), StepKind::ReplaceColour);
}

bool outlineImage(Document& document)
{
    // A floating piece is put down first, so the outline follows it as it
    // lies.
    document.putDown();
    // Image and selection are looked up only after putDown(), which sets the selection to where
    // the piece came to lie.
    const Surface& image = document.image();
    const Colour pen = image.pen.color;
    const Selection& selection = document.selection();
    // An empty selection means no limit here. Built into a mask it would be false everywhere and
    // allow no pixel at all.
    if (selection.empty())
        return document.edit(outlined(image.pixels(), kImageSize, pen, Neighbourhood::Four), StepKind::Outline);
    std::array<bool, static_cast<std::size_t>(kImageSize * kImageSize)> allowed{};
    for (int y = 0; y < kImageSize; ++y) {
        // The mask is laid out row by row like the pixels: (3, 2) is entry 2 * kImageSize + 3.
        for (int x = 0; x < kImageSize; ++x)
            allowed[static_cast<std::size_t>(y * kImageSize + x)] = selection.contains({x, y});
    }
    return document.edit(outlined(image.pixels(), kImageSize, pen, Neighbourhood::Four, allowed), StepKind::Outline);
}

} // namespace tesmora
