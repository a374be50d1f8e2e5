// Loading files into the in-memory editor: what is shown, and in which style.
#include "HighlightTestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

using namespace NewKolParse;
using namespace NewKolParse::testing;

namespace {

// Loads short files through the Pascal and VBScript highlighters into an in-memory editor and
// checks the text shown, the style of each character, and the state the editor is left in. Bytes
// are written to a temporary file, LoadFile fills the editor from it, and StyleLetters turns the
// resulting formats into one letter per character for comparison. Further cases cover reloading,
// failed loads, cancelling, and colours. The style table is shared by the highlighters, so tests
// that depend on its starting values hold a StyleTableReset.
enum class Lang { Pascal, VBScript };

std::unique_ptr<SyntaxHighlighter> Make(Lang lang, RichEdit& e)
{
    return lang == Lang::Pascal ? NewPascalHighlighter(e) : NewVBScriptHighlighter(e);
}

struct LoadCase {
    std::string_view Name;
    Lang Language;
    // Inputs holding NUL bytes are built with an explicit length, since a plain literal would stop
    // at the first NUL: "ab\0end" needs the 6.
    std::string File;   // bytes of the file
    std::string Shown;  // the editor's text, UTF-8
    // Counts characters of the editor's text, not UTF-8 bytes: the caf\xC3\xA9 case shows 20 bytes
    // but has 17 letters. A line break holds its own place as "\n".
    std::string Styles; // one letter per character
};

// Text and styles are written separately because decoding can change the length. In s:='It''s';
// the first three characters are P, the seven from quote to quote are S, and the semicolon is P.
// Some literals are split in two because an escape would otherwise swallow the next character:
// \xBD followed by "end" would read the e as another hex digit.
const std::vector<LoadCase> LoadCases = {
    {"keywords in any case, not inside longer words", Lang::Pascal, "begin Begin BEGIN begin1 _begin",
     "begin Begin BEGIN begin1 _begin", "KKKKKPKKKKKPKKKKKPPPPPPPPPPPPPP"},
    {"tabs are shown", Lang::Pascal, "\tif x\tthen", "\tif x\tthen", "PKKPPPKKKK"},
    {"CR LF and a lone CR become one line break", Lang::Pascal, "a\r\nb\rc\n", "a\nb\nc\n", "P\nP\nP\n"},
    {"white space after the last token is shown", Lang::Pascal, "x \n ", "x \n ", "PP\nP"},
    {"string style covers the quotes and doubled quotes as they are", Lang::Pascal, "s:='It''s';",
     "s:='It''s';", "PPPSSSSSSSP"},
    {"an unclosed string is shown without a quote added", Lang::Pascal, "'ab\nx", "'ab\nx", "SSS\nP"},
    {"a string continued on the next line keeps both lines", Lang::Pascal, "'a\n'b'", "'a\n'b'", "SS\nSSS"},
    {"comments, numbers and symbols", Lang::Pascal, "a := 12; { n }", "a := 12; { n }", "PPPPPNNPPCCCCC"},
    {"(*) is a whole comment", Lang::Pascal, "(*)x*)", "(*)x*)", "CCCPPP"},
    {"a multi-line comment", Lang::Pascal, "{ a\nb } c", "{ a\nb } c", "CCC\nCCCPP"},
    {"NUL shows as U+FFFD and ends a word", Lang::Pascal, std::string("ab\0end", 6), "ab\xEF\xBF\xBD" "end",
     "PPPKKK"},
    {"VBScript point word stays plain", Lang::VBScript, "x.End End", "x.End End", "PPPPPPKKK"},
    {"VBScript Rem is a keyword, the apostrophe starts a comment", Lang::VBScript, "Rem 1 ' c", "Rem 1 ' c",
     "KKKPNPCCC"},
    {"VBScript string and doubled quotation marks", Lang::VBScript, "x = \"a\"\"b\" & 3", "x = \"a\"\"b\" & 3",
     "PPPPSSSSSSPPPN"},
    {"UTF-8 byte-order mark is not shown, characters keep their styles", Lang::Pascal,
     "\xEF\xBB\xBF" "caf\xC3\xA9 := 'd\xC3\xA9j\xC3\xA0'; 1", "caf\xC3\xA9 := 'd\xC3\xA9j\xC3\xA0'; 1",
     "PPPPPPPPSSSSSSPPN"},
    {"Windows-1252 bytes become their characters", Lang::Pascal, "s := 'caf\xE9 \x80'; 2",
     "s := 'caf\xC3\xA9 \xE2\x82\xAC'; 2", "PPPPPSSSSSSSSPPN"},
    {"UTF-16 LE with its byte-order mark", Lang::VBScript, std::string("\xFF\xFE" "D\0i\0m\0 \0x\0=\0" "1\0\xAC\x20", 18),
     "Dim x=1\xE2\x82\xAC", "KKKPPPNP"},
    {"UTF-16 BE with its byte-order mark", Lang::VBScript, std::string("\xFE\xFF\0D\0i\0m", 8), "Dim", "KKK"},
    {"a file of white space only", Lang::Pascal, " \n ", " \n ", "P\nP"},
    {"an empty file", Lang::Pascal, "", "", ""},
};

TEST(LoadFile, ShowsTheFileExactlyWithEachTokenInItsStyle)
{
    // StyleLetter returns the first slot whose format matches, so the letters can be told apart
    // only while the five styles differ; the reset restores the initial ones before and after.
    StyleTableReset reset;
    for (const LoadCase& c : LoadCases) {
        SCOPED_TRACE(c.Name);
        MemoryRichEdit editor;
        auto h = Make(c.Language, editor);
        TempFile file(c.File);
        LoadResult result = h->LoadFile(file.Path);
        // A failed load ends the whole test here, while a mismatch in the two checks below lets
        // the remaining cases run.
        ASSERT_TRUE(result.Ok()) << result.Reason;
        EXPECT_EQ(editor.Text(), c.Shown);
        EXPECT_EQ(StyleLetters(editor), c.Styles);
    }
}

TEST(LoadFile, LeavesTheEditorReadyForInput)
{
    MemoryRichEdit editor;
    auto h = NewPascalHighlighter(editor);
    // Focus is dropped first, so the HasFocus check below can pass only if the load gives it back.
    editor.LoseFocus();
    TempFile file("begin\n  x := 1;\nend.\n");
    ASSERT_TRUE(h->LoadFile(file.Path).Ok());
    EXPECT_EQ(editor.GetSelectionStart(), 0);
    EXPECT_EQ(editor.GetSelectionLength(), 0);
    EXPECT_TRUE(editor.IsEnabled());
    EXPECT_TRUE(editor.HasFocus());
    EXPECT_EQ(editor.RedrawSuspensions(), 0);
    EXPECT_EQ(editor.Repaints(), 1); // one repaint for the whole load
    EXPECT_EQ(editor.ChangeHandler.Receiver, h.get());
    EXPECT_FALSE(editor.ChangeHandler.IsEmpty());
}

TEST(LoadFile, SecondLoadLeavesOnlyTheNewFile)
{
    MemoryRichEdit editor;
    auto h = NewPascalHighlighter(editor);
    // The second file is shorter than the first and starts with plain text where the first has a
    // comment, so a leftover character or format would show.
    TempFile first("{ first }\nbegin end.\n"), second("x");
    ASSERT_TRUE(h->LoadFile(first.Path).Ok());
    ASSERT_TRUE(h->LoadFile(second.Path).Ok());
    EXPECT_EQ(editor.Text(), "x");
    EXPECT_EQ(StyleLetters(editor), "P");
}

TEST(LoadFile, FailureIsReportedAndKeepsTheEditor)
{
    MemoryRichEdit editor;
    auto h = NewPascalHighlighter(editor);
    TempFile good("begin end.");
    ASSERT_TRUE(h->LoadFile(good.Path).Ok());
    const std::string text = editor.Text(), styles = StyleLetters(editor);

    struct Bad {
        std::string_view Name;
        std::string Path;
        std::string ReasonContains;
    };
    // mkdtemp overwrites the X characters in place, so the name must be a writable array.
    char dir[] = "/tmp/koltest-dir-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    // Each reason is matched as a substring of the system's error text. On Linux /proc/self/mem
    // opens normally, but reading at offset 0 fails because that address is not mapped, which
    // reaches the error path after a successful open.
    const std::vector<Bad> bads = {
        {"missing file", "/nonexistent/dir/none.pas", "No such file"},
        {"a directory", dir, "directory"},
        {"no name", "", "no file name"},
        {"a read that fails part-way", "/proc/self/mem", "Input/output error"},
    };
    for (const Bad& b : bads) {
        SCOPED_TRACE(b.Name);
        editor.LoseFocus();
        LoadResult r = h->LoadFile(b.Path);
        EXPECT_EQ(r.Status, LoadStatus::Failed);
        EXPECT_NE(r.Reason.find(b.ReasonContains), std::string::npos) << r.Reason;
        EXPECT_EQ(editor.Text(), text);
        EXPECT_EQ(StyleLetters(editor), styles);
        EXPECT_TRUE(editor.IsEnabled());
        EXPECT_EQ(editor.RedrawSuspensions(), 0);
        EXPECT_FALSE(editor.ChangeHandler.IsEmpty());
    }
    // The checks in the loop are non-fatal, so the directory is removed even when a case fails.
    rmdir(dir);
}

TEST(LoadFile, UnreadableFileIsReported)
{
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file; permissions cannot make one unreadable";
    TempFile file("begin end.");
    // TempFile can still delete the file afterwards, since removal depends on the directory's
    // permissions, not the file's.
    chmod(file.Path.c_str(), 0);
    MemoryRichEdit editor;
    auto h = NewPascalHighlighter(editor);
    LoadResult r = h->LoadFile(file.Path);
    EXPECT_EQ(r.Status, LoadStatus::Failed);
    EXPECT_NE(r.Reason.find("Permission denied"), std::string::npos) << r.Reason;
}

TEST(StyleTable, NumberColourWrittenThroughOneHighlighterShowsInAll)
{
    StyleTableReset reset;
    MemoryRichEdit a, b;
    auto pascal = NewPascalHighlighter(a);
    // The digit 7 stands at index 5, which is the character whose colour is checked below.
    TempFile file("x := 7;");
    ASSERT_TRUE(pascal->LoadFile(file.Path).Ok());
    EXPECT_EQ(a.Formats()[5].Colour, 0x0000FFu) << "numbers start red";

    auto vbscript = NewVBScriptHighlighter(b);
    // NumberStyle reaches the shared table, so this write through a VBScript highlighter also
    // changes what Pascal highlighters apply.
    vbscript->NumberStyle->Colour = 0x800080;
    auto later = NewPascalHighlighter(b);
    // Formats are stored in the editor when a file is loaded, so the first editor needs a second
    // load to pick up the new colour.
    ASSERT_TRUE(pascal->LoadFile(file.Path).Ok());
    ASSERT_TRUE(later->LoadFile(file.Path).Ok());
    EXPECT_EQ(a.Formats()[5].Colour, 0x800080u) << "an existing highlighter sees the new colour";
    EXPECT_EQ(b.Formats()[5].Colour, 0x800080u) << "one made later sees it too";
}

TEST(LoadFile, ObserverSeesProgressAndCanCancel)
{
    std::string big;
    while (big.size() < (3u << 20)) big += "begin x := 'abc'; { note } end;\n";
    // The line is 32 bytes long, so the file is 98304 lines or exactly 3 MiB, enough for several
    // progress reports. It is plain ASCII with LF breaks, so the shown text equals the bytes.
    TempFile file(big);

    // Use a new object for each load: Last and Calls are not reset, and a second load starting
    // from a low count would fail the check that progress does not go backwards.
    struct Counting : LoadObserver {
        std::size_t Calls = 0, Last = 0, Total = 0;
        std::size_t CancelAtCall = 0;      // 0: never
        std::size_t CancelFromBytes = ~std::size_t(0);
        bool Progress(std::size_t done, std::size_t total) override
        {
            EXPECT_GE(done, Last);
            Last = done;
            Total = total;
            // Returning false asks for cancellation. Calls is raised before the comparison, so it
            // is at least 1 and a CancelAtCall of 0 does not match.
            return ++Calls != CancelAtCall && done < CancelFromBytes;
        }
    };
    MemoryRichEdit editor;
    auto h = NewPascalHighlighter(editor);
    Counting all;
    ASSERT_TRUE(h->LoadFile(file.Path, &all).Ok());
    EXPECT_GT(all.Calls, 2u);
    EXPECT_EQ(all.Last, big.size());
    EXPECT_EQ(editor.Text(), big);

    // Cancelled while the file is read: the editor keeps what it had.
    Counting whileReading;
    // The first report must come before the editor is cleared, otherwise the old text could not
    // survive.
    whileReading.CancelAtCall = 1;
    EXPECT_EQ(h->LoadFile(file.Path, &whileReading).Status, LoadStatus::Cancelled);
    EXPECT_EQ(editor.Text(), big);

    // Cancelled while the editor is filled: nothing half-shown is left.
    Counting whileFilling;
    // Progress is refused from 1 MiB of the 3 MiB on. The editor still holds the earlier text at
    // this point, so finding it empty shows that the cancel came during filling; this relies on
    // reports made while reading staying below 1 MiB.
    whileFilling.CancelFromBytes = 1 << 20;
    LoadResult r = h->LoadFile(file.Path, &whileFilling);
    EXPECT_EQ(r.Status, LoadStatus::Cancelled);
    EXPECT_EQ(editor.Text(), "");
    EXPECT_TRUE(editor.IsEnabled());
    EXPECT_EQ(editor.RedrawSuspensions(), 0);
    EXPECT_FALSE(editor.ChangeHandler.IsEmpty());
}

} // namespace
