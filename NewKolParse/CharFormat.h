// The character format an editor keeps per character: the effects and the colour that the
// SetSel* operations set.
#pragma once

#include "RichEdit.h"

namespace NewKolParse {

struct CharFormat {
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    NewKolParse::Colour Colour = 0; // black
    bool operator==(const CharFormat&) const = default;
};

} // namespace NewKolParse
