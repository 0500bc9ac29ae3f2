#pragma once

#include <QImage>
#include <QSize>

#include "skin/SkinRect.h"

class QPainter;

namespace corvelle {

struct ButtonSkin;

// The frames of a push-button face: which one a button's state shows. Frame 4 is never shown.
inline constexpr int FACE_NORMAL = 0;
inline constexpr int FACE_PRESSED = 1;
inline constexpr int FACE_DISABLED = 2;
inline constexpr int FACE_HOT_OR_FOCUSED = 3;

int FaceFrame(bool enabled, bool hot, bool held, bool focused);

// Columns [k * w / 5, (k + 1) * w / 5) of a face w pixels wide, all its rows.
SkinRect FaceFrameRect(const ButtonSkin& skin, int frame);

// Nine pieces of source stretched to a destination of the size of destination, from the target's
// origin: the corners copied, the edges and the centre stretched, the skin's slice sizes kept.
void DrawNineSlice(QPainter& target, const SkinRect& destination, const SkinRect& source,
                   const ButtonSkin& skin);

// A face of that size in a frame of the skin's image, composed off-screen.
QImage RenderFace(const ButtonSkin& skin, const QSize& size, int frame);

}  // namespace corvelle
