#pragma once

#include "document/document.h"
#include "surface/canvas.h"
#include "surface/transforms.h"

namespace tesmora {

// The step a transform makes, under its own name in the history.
StepKind stepOf(Transform transform) noexcept;

// Transforms the whole image as one step (Document::edit): false, and no
// step at all, when the image comes out as it was (a symmetric image
// flipped).
bool transformImage(Document& document, Transform transform);

// Paints every pixel of the colour at pixel, wherever it lies, in colour:
// one step, or none when pixel is outside the image or already that colour.
bool replaceColour(Document& document, Point pixel, Colour colour);

// Outlines what is drawn in the pen colour: every olive pixel beside one of
// another colour across an edge takes the pen colour, within the selection
// only when there is one. One step, or none when no pixel changes.
bool outlineImage(Document& document);

} // namespace tesmora
