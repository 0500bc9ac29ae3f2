#pragma once

#include "skin/Colour.h"
#include "skin/SkinRect.h"

class QPainter;

namespace corvelle {

class CSkinBitmap;

// The drawing the skin composes its images with, onto any painter (an image being composed, a window).
// A source rectangle is cut to the bitmap, so nothing is read outside it; what falls outside is not
// drawn and leaves the target as it was. A source or destination without width or height draws nothing.

// Copies the source rectangle (the whole image when source is null) unscaled to (x, y). Always true.
bool BlitBitmap(QPainter& target, const CSkinBitmap& bitmap, const SkinRect* source, int x, int y);

// Scales the source rectangle (the whole image when null) into the destination, nearest neighbour.
// False, drawing nothing, without a destination.
bool StretchBitmap(QPainter& target, const CSkinBitmap& bitmap, const SkinRect* source,
                   const SkinRect* destination);

// As BlitBitmap, but pixels of the key colour leave the target unchanged.
void BlitTransparent(QPainter& target, const CSkinBitmap& bitmap, const SkinRect& source, int x, int y,
                     ColourRef key);

// BlitTransparent when useKey is nonzero, else BlitBitmap. Always true.
bool BlitKeyed(QPainter& target, const CSkinBitmap& bitmap, const SkinRect& source, int x, int y,
               ColourRef key, int useKey);

// The image from its top-left corner to the rectangle's, as wide and as high as the rectangle. Always
// true.
bool BlitWhole(QPainter& target, const SkinRect& rectangle, const CSkinBitmap& bitmap);

}  // namespace corvelle
