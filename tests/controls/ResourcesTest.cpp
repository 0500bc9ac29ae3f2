/*
 * Checks the data built into the program: dialog templates, the tree bitmap, the images cut from
 * it and the start page. Templates are searched by number and must hold each expected control
 * once. The bitmap is examined twice, as raw file bytes and as the image list made from it, so a
 * wrong picture can be told from a wrong conversion. The start page is decoded and its parts are
 * looked for in order.
 */
#include <ostream>

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QString>
#include <QtEndian>

#include "controls/ImageList.h"
#include "res/DialogTemplates.h"
#include "res/ResourceIds.h"
#include "res/Resources.h"

namespace corvelle {
namespace {

// A resource that cannot be opened gives an empty array, so callers check the size before they
// read at fixed offsets.
QByteArray resourceBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A control is named by template and id together, since the same id can occur in more than one
// template, as IDC_PREVIEW does.
struct TemplateControl {
    unsigned dialog;
    int id;
    ControlKind kind;
    const char* text;
};

void PrintTo(const TemplateControl& c, std::ostream* os) {
    *os << "control " << c.id << " of template " << c.dialog;
}

class DialogTemplateControls : public ::testing::TestWithParam<TemplateControl> {};

TEST_P(DialogTemplateControls, HoldTheControlsThatAreLookedUp) {
    const TemplateControl& expected = GetParam();
    const DialogTemplate* dialog = findDialogTemplate(expected.dialog);
    ASSERT_NE(dialog, nullptr);
    // Counting instead of stopping at the first match catches a doubled id as well as a missing
    // one; either would make a lookup by id unreliable.
    int found = 0;
    for (const ControlTemplate& control : dialog->controls) {
        if (control.id == expected.id) {
            ++found;
            EXPECT_EQ(control.kind, expected.kind);
            EXPECT_STREQ(control.text, expected.text);
        }
    }
    EXPECT_EQ(found, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Controls, DialogTemplateControls,
    ::testing::Values(
        TemplateControl{IDD_PAGE_HOST, IDC_PAGE_TREE, ControlKind::TreeView, ""},
        TemplateControl{IDD_PAGE_HOST, IDC_CAPTION_BANNER, ControlKind::Static, "Static"},
        TemplateControl{IDD_PAGE_HOST, IDC_PAGE_FRAME, ControlKind::BlackFrame, ""},
        TemplateControl{IDD_WEB_FLASH, IDC_ADDRESS, ControlKind::ComboBoxDropDown, ""},
        TemplateControl{IDD_WEB_FLASH, IDC_GO, ControlKind::DefaultPushButton, "Go"},
        TemplateControl{IDD_WEB_FLASH, IDC_WEB_LIST, ControlKind::ListViewReport, ""},
        TemplateControl{IDD_WEB_FLASH, IDC_WEB_SAVE, ControlKind::PushButton, "Save"},
        TemplateControl{IDD_WEB_FLASH, IDC_WEB_SAVE_ALL, ControlKind::PushButton, "Save All"},
        TemplateControl{IDD_WEB_FLASH, IDC_WEB_WITH_FILES, ControlKind::CheckBox, "With the files they load"},
        TemplateControl{IDD_WEB_FLASH, IDC_PREVIEW, ControlKind::Static, "Static"},
        TemplateControl{IDD_LOCAL_FLASH, IDC_LOCAL_LIST, ControlKind::ListViewReport, ""},
        TemplateControl{IDD_LOCAL_FLASH, IDC_LOCAL_SAVE, ControlKind::DefaultPushButton, "Save"},
        TemplateControl{IDD_LOCAL_FLASH, IDC_LOCAL_SAVE_ALL, ControlKind::PushButton, "Save All"},
        TemplateControl{IDD_LOCAL_FLASH, IDC_PREVIEW, ControlKind::Static, "Static"}));

TEST(DialogTemplates, AnUnknownNumberHasNone) {
    EXPECT_EQ(findDialogTemplate(999), nullptr);
}

TEST(TreeBitmap, IsA32By16SixteenColourBitmapWithTeal) {
    const QByteArray bytes = resourceBytes(bitmapResourcePath(IDB_PAGE_TREE));
    // A file header of 14 bytes and an info header of 40 put the palette at offset 54. With 16
    // entries of 4 bytes the file needs at least 118 bytes, which also covers the header fields
    // read below.
    ASSERT_GE(bytes.size(), 54 + 16 * 4);
    // BMP fields are little-endian and may sit at offsets such as 18 that are not aligned for a
    // 32-bit read; this helper copes with both on any machine.
    const auto field32 = [&](int offset) { return qFromLittleEndian<qint32>(bytes.constData() + offset); };
    const auto field16 = [&](int offset) { return qFromLittleEndian<quint16>(bytes.constData() + offset); };
    EXPECT_EQ(bytes.left(2), QByteArray("BM"));
    EXPECT_EQ(field32(18), 32);  // width
    EXPECT_EQ(field32(22), 16);  // height
    EXPECT_EQ(field16(28), 4);   // bits per pixel
    EXPECT_EQ(field32(46), 16);  // colours in the palette
    bool teal = false;
    for (int entry = 0; entry < 16; ++entry) {
        const char* colour = bytes.constData() + 54 + entry * 4;  // blue, green, red, reserved
        // Plain char may be signed, in which case the byte 128 would read as -128 and never match
        // without the cast.
        teal = teal || (quint8(colour[0]) == 128 && quint8(colour[1]) == 128 && quint8(colour[2]) == 0);
    }
    EXPECT_TRUE(teal);
}

bool hasOpaque(const QImage& image, QRgb colour) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The colour is compared with full alpha added, so a transparent or half-transparent
            // pixel of the same colour does not count.
            if (image.pixel(x, y) == (colour | 0xff000000u)) {
                return true;
            }
        }
    }
    return false;
}

TEST(TreeImages, AreTwoImagesWithTealTransparent) {
    CImageList images;
    ASSERT_TRUE(images.Create(IDB_PAGE_TREE, 16, qRgb(0, 128, 128)));
    // The bitmap is 32 pixels wide and each image 16, which makes two.
    ASSERT_EQ(images.GetImageCount(), 2);
    // The fixed format gives every pixel an alpha value, whatever format the pixmap hands back.
    const QImage tree = images.image(0).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage gear = images.image(1).toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(tree.size(), QSize(16, 16));
    EXPECT_EQ(gear.size(), QSize(16, 16));
    for (const QImage* image : {&tree, &gear}) {
        EXPECT_EQ(qAlpha(image->pixel(0, 0)), 0);    // teal corner
        EXPECT_EQ(qAlpha(image->pixel(15, 15)), 0);  // teal corner
        EXPECT_EQ(qAlpha(image->pixel(1, 2)), 255);  // the window's frame
        // The mask has to reach each teal pixel, also those enclosed by the drawing, and not just
        // the corners tested above.
        EXPECT_FALSE(hasOpaque(*image, qRgb(0, 128, 128)));
    }
    // The tree's nodes are coloured; the gear is yellow.
    EXPECT_TRUE(hasOpaque(tree, qRgb(255, 0, 0)));
    EXPECT_TRUE(hasOpaque(tree, qRgb(0, 128, 0)));
    EXPECT_TRUE(hasOpaque(tree, qRgb(0, 0, 255)));
    // Yellow belongs to the gear alone, so this pair of checks also notices the two images being
    // swapped.
    EXPECT_FALSE(hasOpaque(tree, qRgb(255, 255, 0)));
    EXPECT_TRUE(hasOpaque(gear, qRgb(255, 255, 0)));
}

TEST(TreeImages, NeedAnExistingBitmap) {
    CImageList images;
    // A failed Create must leave the list as not created, so that callers can tell it from one
    // that is ready.
    EXPECT_FALSE(images.Create(999, 16, qRgb(0, 128, 128)));
    EXPECT_FALSE(images.isCreated());
}

TEST(StartPage, IsLittleEndianUtf16WithItsPartsInOrder) {
    const QByteArray bytes = resourceBytes(htmlResourcePath(IDR_HTML_START));
    ASSERT_GE(bytes.size(), 2);
    // These two bytes are the byte order mark of little-endian UTF-16. They are skipped when
    // decoding, and the rest is halved because the length is counted in 16-bit units: 102 bytes
    // would give 50.
    EXPECT_EQ(bytes.left(2), QByteArray("\xff\xfe"));
    const QString page =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    const char* const parts[] = {
        "<head>",
        "<title>Corvelle</title>",
        "</head>",
        "<p><b><font size=\"4\">Corvelle</font></b></p>",
        "temporary Internet",
        "(.swf)",
        "built-in viewer",
        "click the save button",
        // The link leads to the README installed with the program (the preview opens it in the user's
        // browser), not to a placeholder address.
        "<p><a href=\"corvelle://res/readme\">How to use Corvelle (README)</a></p>",
    };
    EXPECT_FALSE(page.contains(QStringLiteral("example.org")));
    qsizetype from = 0;
    for (const char* part : parts) {
        // Each search starts where the previous part was found, so a part that occurs only earlier
        // in the page counts as missing.
        const qsizetype at = page.indexOf(QString::fromUtf8(part), from);
        EXPECT_GE(at, from) << part;
        // indexOf gives -1 for a missing part. Keeping the larger value means the search goes on
        // from the last part found, and one missing part causes one failure instead of a string of
        // them.
        from = std::max(from, at);
    }
}

}  // namespace
}  // namespace corvelle
