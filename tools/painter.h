#pragma once

#include "surface/canvas.h"

#include <span>

namespace tesmora {

// How the figures that follow go onto the image: for good with
// the pen, or as a preview in blue XOR, which the same preview drawn again
// takes away.
enum class Ink { Pen, Preview };

// Whether a shape is its outline alone or is filled as well.
enum class FillMode { Outline, Filled };

// One pixel of a ready-made XOR picture, and the bits it flips there.
struct XorPixel {
    Point at;
    Colour mask;
};

// Every pixel a tool writes goes through one of these calls and through
// nothing else, so a painter that wraps another sees all the drawing of
// every tool in one place: mirror drawing is such a wrapper. The picker only
// reads the image and never calls a painter.
//
// Points are image pixels and may lie outside the image, whose edges clip.
// A shape is given by two opposite corners, in either order, both of which
// belong to it.
class Painter {
public:
    virtual ~Painter() = default;

    virtual void useInk(Ink ink) = 0;
    // The pixel in the pen colour, whatever the ink.
    virtual void dot(Point pixel) = 0;
    // A line in the ink, from `from` up to but not including `to`.
    virtual void line(Point from, Point to) = 0;
    // The border in the ink, or the whole box in the ink's colour.
    virtual void rectangle(Point corner, Point opposite, FillMode fill) = 0;
    // The dotted preview of a rectangle, XORed whatever the ink: drawn twice
    // it is gone.
    virtual void focusRectangle(Point corner, Point opposite) = 0;
    // The ellipse inscribed in the box, its outline in the ink; filled, its
    // inside in the ink's colour too.
    virtual void ellipse(Point corner, Point opposite, FillMode fill) = 0;
    // Paints in the ink's colour the region of the seed's colour that is
    // 4-connected to the seed.
    virtual void floodFill(Point seed) = 0;
    // XORs each pixel with its own mask, whatever the ink; pixels outside
    // the image are ignored. A preview made of several figures that overlap
    // shows as their union this way, not cancelled where they meet, and the
    // same call again takes it away.
    virtual void xorPixels(std::span<const XorPixel> pixels) = 0;
    // Gives the pixel back the colour it has in before, the image as it was
    // before the stroke, whatever the ink; a painter that draws a figure in
    // several places gives each of them back its own colour.
    virtual void restore(Point pixel, const Surface& before) = 0;

protected:
    Painter() = default;
    Painter(const Painter&) = default;
    Painter& operator=(const Painter&) = default;
};

} // namespace tesmora
