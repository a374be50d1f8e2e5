// A standalone HTML page of what an editor shows: the text in one <pre>, one <span> per run
// of equal format (none for plain black text).
#pragma once

#include "MemoryRichEdit.h"

#include <string>
#include <string_view>

namespace NewKolParse {

std::string HtmlPage(const MemoryRichEdit& editor, std::string_view title);

} // namespace NewKolParse
