/*
 * Chooses the frame of a push button's image that fits its state and paints it at the button's
 * size. The frames lie side by side in the skin's image: FaceFrame gives the number, FaceFrameRect
 * the columns, and RenderFace has DrawNineSlice compose them into a new image. Slice sizes and
 * image both come from the skin, so it must be loaded before a face is rendered.
 */
#include "skin/ButtonFace.h"

#include <QPainter>

#include "skin/ButtonSkin.h"
#include "skin/SkinDraw.h"

namespace corvelle {

int FaceFrame(bool enabled, bool hot, bool held, bool focused) {
    if (!enabled) {
        return FACE_DISABLED;
    }
    // held matters only together with hot: a button that is held but not hot shows its focused or
    // normal face.
    if (hot) {
        return held ? FACE_PRESSED : FACE_HOT_OR_FOCUSED;
    }
    return focused ? FACE_HOT_OR_FOCUSED : FACE_NORMAL;
}

SkinRect FaceFrameRect(const ButtonSkin& skin, int frame) {
    const int width = skin.image.Width();
    // Multiplying before dividing spreads the remainder over the frames and leaves no gap between
    // them: 52 columns in five frames have their edges at 0, 10, 20, 31, 41 and 52.
    return SkinRect{frame * width / BUTTON_FACE_FRAMES, 0, (frame + 1) * width / BUTTON_FACE_FRAMES,
                    skin.image.Height()};
}

void DrawNineSlice(QPainter& target, const SkinRect& destination, const SkinRect& source,
                   const ButtonSkin& skin) {
    const int dw = destination.width();
    const int dh = destination.height();
    const int th = skin.topHeight;
    const int bh = skin.bottomHeight;
    const int lw = skin.leftWidth;
    const int rw = skin.rightWidth;
    const int sl = source.left;
    const int st = source.top;
    const int sr = source.right;
    const int sb = source.bottom;
    const CSkinBitmap& image = skin.image;

    const SkinRect topLeft{sl, st, sl + lw, st + th};
    const SkinRect topRight{sr - rw, st, sr, st + th};
    const SkinRect bottomLeft{sl, sb - bh, sl + lw, sb};
    const SkinRect bottomRight{sr - rw, sb - bh, sr, sb};
    BlitBitmap(target, image, &topLeft, 0, 0);
    BlitBitmap(target, image, &topRight, dw - rw, 0);
    BlitBitmap(target, image, &bottomLeft, 0, dh - bh);
    BlitBitmap(target, image, &bottomRight, dw - rw, dh - bh);

    // Each pair covers what the corners leave free. With lw 4, rw 6 and dw 100, the middle pieces
    // run from column 4 to column 94 of the target.
    const struct {
        SkinRect from;
        SkinRect to;
    } stretched[] = {
        {{sl + lw, st, sr - rw, st + th}, {lw, 0, dw - rw, th}},             // top edge
        {{sl + lw, sb - bh, sr - rw, sb}, {lw, dh - bh, dw - rw, dh}},       // bottom edge
        {{sl, st + th, sl + lw, sb - bh}, {0, th, lw, dh - bh}},             // left edge
        {{sr - rw, st + th, sr, sb - bh}, {dw - rw, th, dw, dh - bh}},       // right edge
        {{sl + lw, st + th, sr - rw, sb - bh}, {lw, th, dw - rw, dh - bh}},  // centre
    };
    for (const auto& piece : stretched) {
        StretchBitmap(target, image, &piece.from, &piece.to);
    }
}

QImage RenderFace(const ButtonSkin& skin, const QSize& size, int frame) {
    if (size.isEmpty()) {
        return QImage();
    }
    QImage face(size, QImage::Format_RGB32);
    // QImage reports a failed allocation by being null, and a painter cannot begin on a null
    // image.
    if (face.isNull()) {
        return face;
    }
    // The pixels of a new QImage are uninitialised; the fill gives a defined colour to whatever
    // the pieces do not cover.
    face.fill(Qt::black);
    QPainter painter(&face);
    DrawNineSlice(painter, SkinRect{0, 0, size.width(), size.height()}, FaceFrameRect(skin, frame), skin);
    return face;
}

}  // namespace corvelle
