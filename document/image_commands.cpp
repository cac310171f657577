#include "document/image_commands.h"

namespace tesmora {

DocumentStep stepOf(Transform transform) noexcept
{
    switch (transform) {
    case Transform::FlipLeftRight: return DocumentStep::FlipLeftRight;
    case Transform::FlipTopBottom: return DocumentStep::FlipTopBottom;
    case Transform::RotateRight: return DocumentStep::RotateRight;
    case Transform::RotateLeft: return DocumentStep::RotateLeft;
    case Transform::Rotate180: return DocumentStep::Rotate180;
    case Transform::ShiftUp:
    case Transform::ShiftDown:
    case Transform::ShiftLeft:
    case Transform::ShiftRight: return DocumentStep::Shift;
    }
    return DocumentStep::Shift;
}

bool transformImage(Document& document, Transform transform)
{
    const Surface& image = document.image();
    return document.edit(transformed(image.pixels(), image.width(), transform), stepOf(transform));
}

bool replaceColour(Document& document, Point pixel, Colour colour)
{
    const Surface& image = document.image();
    if (!image.contains(pixel.x, pixel.y))
        return false;
    const Colour from = image.GetPixel(pixel.x, pixel.y);
    return document.edit(withColourReplaced(image.pixels(), from, colour), DocumentStep::ReplaceColour);
}

} // namespace tesmora
