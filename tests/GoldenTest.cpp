// Golden files: each source in tests/golden beside the HTML page of what the viewer shows.
// A mismatch writes the new page next to the expected one as NAME.html.new; to accept a
// deliberate change, run with KOL_UPDATE_GOLDEN=1 (or copy the .new file over the old one).
#include "HighlightTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace NewKolParse;
using namespace NewKolParse::testing;
namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(Golden, HtmlOfEachSourceMatches)
{
    StyleTableReset reset;
    const bool update = std::getenv("KOL_UPDATE_GOLDEN") != nullptr;
    int checked = 0;
    for (const auto& entry : fs::directory_iterator(KOL_GOLDEN)) {
        const fs::path source = entry.path();
        const std::string ext = source.extension().string();
        if (ext != ".pas" && ext != ".vbs") continue;
        SCOPED_TRACE(source.filename().string());
        MemoryRichEdit editor;
        auto h = ext == ".pas" ? NewPascalHighlighter(editor) : NewVBScriptHighlighter(editor);
        ASSERT_TRUE(h->LoadFile(source.string()).Ok());
        const std::string page = HtmlPage(editor, source.filename().string());
        const fs::path golden = source.string() + ".html";
        if (update) {
            std::ofstream(golden, std::ios::binary) << page;
        } else if (page != ReadFile(golden)) {
            std::ofstream(golden.string() + ".new", std::ios::binary) << page;
            ADD_FAILURE() << "differs from " << golden << "; the new page is in " << golden << ".new";
        }
        ++checked;
    }
    EXPECT_GT(checked, 0) << "no golden sources found in " << KOL_GOLDEN;
}

} // namespace
