/*
 * Digs the script code and import addresses out of the body of one SWF tag and passes them to a
 * NameCollector. collectTagNames picks a walker by tag code; the walker moves a single ByteReader
 * over the fields before the code, then hands the code's bytes to collectActionNames or
 * collectAbcNames. Most fields are read only to get past them, yet their order and widths matter:
 * one wrong step shifts all that follows. tagMayHoldNames accepts the same codes that
 * collectTagNames handles, so the two switches must change together.
 */
#include "movie/ByteReader.h"
#include "movie/ScriptNames.h"

namespace corvelle {
namespace {

// PlaceObject2's flags, in its first byte (PlaceObject3's first byte too).
constexpr uint8_t HAS_CLIP_ACTIONS = 0x80;
constexpr uint8_t HAS_CLIP_DEPTH = 0x40;
constexpr uint8_t HAS_NAME = 0x20;
constexpr uint8_t HAS_RATIO = 0x10;
constexpr uint8_t HAS_COLOR_TRANSFORM = 0x08;
constexpr uint8_t HAS_MATRIX = 0x04;
constexpr uint8_t HAS_CHARACTER = 0x02;
// PlaceObject3's second byte.
constexpr uint8_t HAS_FILTERS = 0x01;
constexpr uint8_t HAS_BLEND_MODE = 0x02;
constexpr uint8_t HAS_CACHE_AS_BITMAP = 0x04;
// Unlike the other fields of this byte, the class name is stored right after the depth, before the
// fields of the first byte.
constexpr uint8_t HAS_CLASS_NAME = 0x08;
constexpr uint8_t HAS_IMAGE = 0x10;
constexpr uint8_t HAS_VISIBLE = 0x20;
constexpr uint8_t HAS_BACKGROUND = 0x40;
// A clip event's flags from version 6 on: the key-press event carries a key code before its actions.
constexpr uint32_t CLIP_EVENT_KEY_PRESS = 0x00020000;

// Moves past a counted list of filters to reach what follows it. A filter record carries no length
// of its own, so each kind's size has to be known here, and an unknown kind throws because the
// next record could not be found.
void skipFilters(ByteReader& reader) {
    for (uint8_t count = reader.u8(); count > 0; --count) {
        switch (reader.u8()) {
            case 0:  // drop shadow
                reader.skip(23);
                break;
            case 1:  // blur
                reader.skip(9);
                break;
            case 2:  // glow
                reader.skip(15);
                break;
            case 3:  // bevel
                reader.skip(27);
                break;
            case 4:  // gradient glow
            case 7:  // gradient bevel
                // Each colour takes four bytes and its ratio one, followed by 19 fixed bytes: two
                // colours make 2 * 5 + 19 = 29.
                reader.skip(size_t{reader.u8()} * 5 + 19);
                break;
            case 5: {  // convolution
                const size_t columns = reader.u8();
                const size_t rows = reader.u8();
                // Divisor and bias take 8 bytes, each matrix cell 4, the default colour and flags
                // 5: a 3 by 3 matrix makes 8 + 36 + 5 = 49.
                reader.skip(8 + columns * rows * 4 + 5);
                break;
            }
            case 6:  // colour matrix
                reader.skip(80);
                break;
            default:
                throw MovieError("a filter of an unknown kind");
        }
    }
}

// Reads event records until one whose flags are zero, collecting names from each record's actions.
// Event flags are four bytes wide from version 6 on and two before, so a wrong version would
// misplace every record.
void clipActions(ByteReader& reader, uint8_t version, NameCollector& names) {
    const bool wideFlags = version >= 6;
    reader.u16();  // reserved
    // The union of all events used; the records below repeat their own flags, so it is dropped.
    wideFlags ? reader.u32() : reader.u16();
    for (;;) {
        const uint32_t events = wideFlags ? reader.u32() : reader.u16();
        if (events == 0) {
            return;
        }
        std::string_view actions = reader.bytes(reader.u32());
        // The record's length counts the key code, so it is cut from the actions rather than read
        // ahead of them; the check for empty keeps remove_prefix within bounds.
        if (wideFlags && (events & CLIP_EVENT_KEY_PRESS) != 0 && !actions.empty()) {
            actions.remove_prefix(1);  // the key code
        }
        collectActionNames(actions, names);
    }
}

// The fields PlaceObject2 and PlaceObject3 share, from the character on.
void placedFields(ByteReader& reader, uint8_t flags) {
    // The fields lie in the order of their flag bits, lowest first, and an absent one takes no
    // bytes.
    if ((flags & HAS_CHARACTER) != 0) {
        reader.u16();
    }
    if ((flags & HAS_MATRIX) != 0) {
        reader.skipMatrix();
    }
    if ((flags & HAS_COLOR_TRANSFORM) != 0) {
        reader.skipColorTransform(true);
    }
    if ((flags & HAS_RATIO) != 0) {
        reader.u16();
    }
    if ((flags & HAS_NAME) != 0) {
        reader.string();
    }
    if ((flags & HAS_CLIP_DEPTH) != 0) {
        reader.u16();
    }
}

void placeObject2(ByteReader& reader, uint8_t version, NameCollector& names) {
    const uint8_t flags = reader.u8();
    // Only clip actions can give names here, so without them the rest of the tag is left unread.
    if ((flags & HAS_CLIP_ACTIONS) == 0) {
        return;
    }
    reader.u16();  // depth
    placedFields(reader, flags);
    clipActions(reader, version, names);
}

void placeObject3(ByteReader& reader, uint8_t version, NameCollector& names) {
    const uint8_t flags = reader.u8();
    const uint8_t more = reader.u8();
    if ((flags & HAS_CLIP_ACTIONS) == 0) {
        return;
    }
    reader.u16();  // depth
    // An image flag brings a class name only together with a character: flags 0x82 with more 0x10
    // reads the string, flags 0x80 with more 0x10 does not.
    if ((more & HAS_CLASS_NAME) != 0 || ((more & HAS_IMAGE) != 0 && (flags & HAS_CHARACTER) != 0)) {
        reader.string();
    }
    placedFields(reader, flags);
    // These optional fields have to be passed in this order, since the clip actions come after
    // them.
    if ((more & HAS_FILTERS) != 0) {
        skipFilters(reader);
    }
    if ((more & HAS_BLEND_MODE) != 0) {
        reader.u8();
    }
    if ((more & HAS_CACHE_AS_BITMAP) != 0) {
        reader.u8();
    }
    if ((more & HAS_VISIBLE) != 0) {
        reader.u8();
    }
    if ((more & HAS_BACKGROUND) != 0) {
        reader.u32();
    }
    clipActions(reader, version, names);
}

// The button's records end at a zero byte, which the loop condition consumes; everything after it
// is one block of actions.
void defineButton(ByteReader& reader, NameCollector& names) {
    reader.u16();  // id
    while (reader.u8() != 0) {
        reader.u16();  // character
        reader.u16();  // depth
        reader.skipMatrix();
    }
    collectActionNames(reader.bytes(reader.remaining()), names);
}

void defineButton2(ByteReader& reader, NameCollector& names) {
    reader.u16();                          // id
    reader.u8();                           // menu flag
    const uint16_t offset = reader.u16();  // from this field to the first condition's actions
    // The offset counts its own two bytes, already read, so an offset of 30 skips 28 more and
    // passes over the button's records. Zero means there are no actions, and a value below 2 would
    // make the subtraction wrap.
    if (offset < 2) {
        return;
    }
    reader.skip(offset - 2u);
    for (;;) {
        const uint16_t size = reader.u16();
        reader.u16();  // conditions
        // Size zero marks the last condition, whose actions run to the end of the tag.
        if (size == 0) {
            collectActionNames(reader.bytes(reader.remaining()), names);
            return;
        }
        if (size < 4) {
            throw MovieError("a button's condition is damaged");
        }
        // The size covers itself and the conditions, four bytes in all: 20 leaves 16 bytes of
        // actions, and the reader then stands at the next condition.
        collectActionNames(reader.bytes(size - 4u), names);
    }
}

// The address is the first field, so the list of imported assets after it is not read; an empty
// address adds nothing.
void importAssets(ByteReader& reader, std::string_view how, NameCollector& names) {
    const std::string_view url = reader.string();
    if (!url.empty()) {
        names.add(url, how, true);
    }
}

}  // namespace

bool tagMayHoldNames(uint16_t code) {
    switch (code) {
        case tag::DEFINE_BUTTON:
        case tag::DO_ACTION:
        case tag::PLACE_OBJECT2:
        case tag::DEFINE_BUTTON2:
        case tag::IMPORT_ASSETS:
        case tag::DO_INIT_ACTION:
        case tag::PLACE_OBJECT3:
        case tag::IMPORT_ASSETS2:
        case tag::DO_ABC:
        case tag::DO_ABC2:
            return true;
        default:
            return false;
    }
}

// Tags of other codes add nothing. The version matters only to the two PlaceObject tags, for the
// width of their clip event flags.
void collectTagNames(uint16_t code, std::string_view body, uint8_t swfVersion, NameCollector& names) {
    ByteReader reader(body);
    switch (code) {
        case tag::DO_ACTION:
            collectActionNames(body, names);
            break;
        case tag::DO_INIT_ACTION:
            reader.u16();  // the sprite it initialises
            collectActionNames(reader.bytes(reader.remaining()), names);
            break;
        case tag::DEFINE_BUTTON:
            defineButton(reader, names);
            break;
        case tag::DEFINE_BUTTON2:
            defineButton2(reader, names);
            break;
        case tag::PLACE_OBJECT2:
            placeObject2(reader, swfVersion, names);
            break;
        case tag::PLACE_OBJECT3:
            placeObject3(reader, swfVersion, names);
            break;
        case tag::IMPORT_ASSETS:
            importAssets(reader, "ImportAssets", names);
            break;
        case tag::IMPORT_ASSETS2:
            importAssets(reader, "ImportAssets2", names);
            break;
        case tag::DO_ABC:
            // This tag is ABC code from its first byte, whereas DO_ABC2 puts flags and a name in
            // front that must be passed first.
            collectAbcNames(body, names);
            break;
        case tag::DO_ABC2:
            reader.u32();     // flags
            reader.string();  // the block's name
            collectAbcNames(reader.bytes(reader.remaining()), names);
            break;
        default:
            break;
    }
}

}  // namespace corvelle
