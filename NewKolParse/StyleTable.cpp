/*
 * Defines the one shared style table, constant-initialised, so it is filled before any dynamic
 * initialiser runs.
 */
#include "StyleTable.h"

namespace NewKolParse {

std::array<TextStyle, StyleSlotCount> StyleTable = InitialStyles;

} // namespace NewKolParse
