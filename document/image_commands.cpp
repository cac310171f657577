#include "document/image_commands.h"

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

} // namespace tesmora
