// The five text styles every highlighter shares.
#pragma once

#include "RichEdit.h"

#include <array>
#include <cstdint>

namespace NewKolParse {

struct TextStyle {
    std::uint8_t Italic = 0;
    std::uint8_t Underline = 0;
    std::uint8_t Bold = 0;
    NewKolParse::Colour Colour = 0;
    bool operator==(const TextStyle&) const = default;
};

enum StyleSlot { PlainSlot, KeywordSlot, CommentSlot, StringSlot, NumberSlot, StyleSlotCount };

/// The starting values of the style table.
inline constexpr std::array<TextStyle, StyleSlotCount> InitialStyles = {{
    {0, 0, 0, 0x000000}, // plain: white space, ordinary words, symbols
    {0, 0, 1, 0x000000}, // keyword: bold
    {1, 0, 0, 0x800000}, // comment: italic navy
    {0, 0, 0, 0x008000}, // string: green
    {0, 0, 0, 0x0000FF}, // number: red
}};

/// The shared, writable style records. Highlighters point at them; a colour written into one
/// shows in every highlighter from its next style application on, for the rest of the run.
extern std::array<TextStyle, StyleSlotCount> StyleTable;

} // namespace NewKolParse
