#pragma once

#include <cstdint>
#include <string_view>

#include "movie/MovieNames.h"

namespace corvelle {

// The names in a block of AVM1 action records (a DoAction tag, a button's or a clip event's actions):
// the constant pool's strings and the strings pushed that look like files (looksLikeLoadedFile), GetURL's
// URL, and the URL that a GetURL2 takes from the stack. Records are read one after another, function
// bodies included, up to the end of the block; throws MovieError when a record runs past it.
void collectActionNames(std::string_view actions, NameCollector& names);

// The names in an ABC block (DoABC): the strings of its constant pool that look like files and that the
// block does not use as a namespace or package name. Throws MovieError when the pool runs past the block.
void collectAbcNames(std::string_view abc, NameCollector& names);

// The names in one tag's body, for the tags that hold actions, ABC or imports; other tags give none.
void collectTagNames(uint16_t code, std::string_view body, uint8_t swfVersion, NameCollector& names);

// Tags whose bodies collectTagNames reads.
bool tagMayHoldNames(uint16_t code);

namespace tag {
inline constexpr uint16_t END = 0;
inline constexpr uint16_t DEFINE_BUTTON = 7;
inline constexpr uint16_t DO_ACTION = 12;
inline constexpr uint16_t PLACE_OBJECT2 = 26;
inline constexpr uint16_t DEFINE_BUTTON2 = 34;
inline constexpr uint16_t DEFINE_SPRITE = 39;
inline constexpr uint16_t IMPORT_ASSETS = 57;
inline constexpr uint16_t DO_INIT_ACTION = 59;
inline constexpr uint16_t PLACE_OBJECT3 = 70;
inline constexpr uint16_t IMPORT_ASSETS2 = 71;
inline constexpr uint16_t DO_ABC = 72;
inline constexpr uint16_t DO_ABC2 = 82;
}  // namespace tag

}  // namespace corvelle
