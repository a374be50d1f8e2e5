// Restyling the caret's line after an edit, on the in-memory editor.
#include "HighlightTestSupport.h"

#include <gtest/gtest.h>

using namespace NewKolParse;
using namespace NewKolParse::testing;

namespace {

// An editor holding `text` with every character in `format`, and a highlighter bound to it.
struct Fixture {
    // Declared before the highlighter so that it is destroyed after it; the highlighter is bound
    // to this editor.
    MemoryRichEdit Editor;
    std::unique_ptr<SyntaxHighlighter> Highlighter;

    // The default format is bold, italic and of a colour chosen to match no style, so a character
    // the highlighter has not touched shows as "?".
    Fixture(bool pascal, const std::string& text, CharFormat format = {true, true, false, 0x123456})
    {
        Highlighter = pascal ? NewPascalHighlighter(Editor) : NewVBScriptHighlighter(Editor);
        // With the handler detached, setting up the text restyles nothing, and the first change
        // the highlighter hears of is the one a test makes. The format is set before the text is
        // appended because the new characters take it on.
        Highlighter->DetachChangeHandler();
        Editor.SetSelBold(format.Bold);
        Editor.SetSelItalic(format.Italic);
        Editor.SetSelUnderline(format.Underline);
        Editor.SetSelColour(format.Colour);
        Editor.AppendText(text);
        Highlighter->AttachChangeHandler();
    }
    // Types `text` at `position`, which reports the change to the highlighter.
    void TypeAt(std::int32_t position, const std::string& text)
    {
        Editor.SetSelectionStart(position);
        Editor.UserInsert(text);
    }
};

// `At` and the letters in `Styles` count UTF-16 units, not the bytes of `Before`. The face in the
// last case is four bytes but two units, so `'`, face, `'`, space and 1 make six units and `At` 6
// is the end of the text. Line breaks stand as themselves in `Styles`.
struct RestyleCase {
    std::string_view Name;
    bool Pascal;
    std::string Before;  // the text before the edit, all in an odd format ("?")
    std::int32_t At;     // where one character is typed
    std::string Typed;
    std::string Styles;  // the letters after the edit
};

// The typed character lands on the line that is restyled; "?" marks characters of other lines
// that keep their odd format.
const std::vector<RestyleCase> RestyleCases = {
    {"an empty line after a line break", true, "begin", 5, "\n", "?????\n"},
    {"spaces only", true, "x\n   \ny", 3, " ", "?\nPPPP\n?"},
    {"a VBScript string", false, "x = \"abc\"", 9, " ", "PPPPSSSSSP"},
    {"numbers and a comment in Pascal", true, "a := 1; { note } b := 2;", 24, " ",
     "PPPPPNPPCCCCCCCCPPPPPPNPP"},
    {"a VBScript comment to the end of the line", false, "x ' note", 8, "s", "PPCCCCCCC"},
    {"a Pascal line comment", true, "x // note", 9, "s", "PPCCCCCCCC"},
    {"a word becomes a reserved word in any case", true, "BEGI x", 4, "n", "KKKKKPP"},
    {"a reserved word stops being one", true, "end x", 1, "x", "PPPPPP"},
    {"a line inside a multi-line comment is styled as code", true, "{ a\nbegin\n}", 9, " ", "???\nKKKKKP\n?"},
    {"an open brace makes the rest of the line a comment", true, "a { b", 5, "c", "PPCCCC"},
    {"tabs before tokens", true, "\tx\t:= 1", 7, "2", "PPPPPPNN"},
    {"doubled quotes", true, "s := 'It''s' + 1", 16, "0", "PPPPPSSSSSSSPPPNN"},
    {"an unclosed string", true, "x := 'abc", 9, "d", "PPPPPSSSSS"},
    {"characters beyond ASCII before a number", true, "'d\xC3\xA9j\xC3\xA0' \xE2\x82\xAC 1", 9, "2",
     "SSSSSSPPPNN"},
    {"a character beyond the BMP counts two", true, "'\xF0\x9F\x98\x80' 1", 6, "2", "SSSSPNN"},
};

TEST(RehighlightLine, RestylesTheCaretLineOnly)
{
    StyleTableReset reset;
    for (const RestyleCase& c : RestyleCases) {
        SCOPED_TRACE(c.Name);
        // A fresh editor for each case, so no formats or caret position carry over.
        Fixture f(c.Pascal, c.Before);
        f.TypeAt(c.At, c.Typed);
        EXPECT_EQ(StyleLetters(f.Editor), c.Styles);
        // The caret is expected after the typed text, although restyling has to give formats to
        // other parts of the line.
        EXPECT_EQ(f.Editor.GetSelectionStart(), c.At + Utf16Length(c.Typed)) << "the caret stays after the typed text";
        EXPECT_EQ(f.Editor.GetSelectionLength(), 0);
        EXPECT_TRUE(f.Editor.IsEnabled());
        EXPECT_TRUE(f.Editor.HasFocus());
        // The change handler must be in place again, or the next key typed would not be restyled.
        EXPECT_EQ(f.Editor.ChangeHandler.Receiver, f.Highlighter.get());
    }
}

TEST(RehighlightLine, ResetLeavesUnderlineButStylesSetIt)
{
    // Underline is the only odd part of this format. The text becomes "begin xy": the first five
    // characters get the keyword style, the space and "xy" get none and show what the reset alone
    // does.
    Fixture f(true, "begin x", {false, false, true, 0});
    f.TypeAt(7, "y");
    const auto& formats = f.Editor.Formats();
    for (std::size_t i = 0; i < 5; ++i) EXPECT_FALSE(formats[i].Underline) << "the keyword style sets underline off";
    for (std::size_t i = 5; i < formats.size(); ++i) EXPECT_TRUE(formats[i].Underline) << "unstyled characters keep it";
    EXPECT_TRUE(formats[0].Bold);
}

TEST(RehighlightLine, NonEmptySelectionEndsEmptyAtItsLowerEnd)
{
    Fixture f(true, "x := 1;\nbegin");
    f.Editor.SetSelectionStart(2);
    f.Editor.SetSelectionLength(8); // from the first line into the second
    // Called directly, since moving a selection is not a change to the text. The selection runs
    // from 2 to 10, and the second line starts at 8, so both lines are touched but only the first
    // is restyled.
    f.Highlighter->RehighlightLine(f.Editor);
    EXPECT_EQ(f.Editor.GetSelectionStart(), 2);
    EXPECT_EQ(f.Editor.GetSelectionLength(), 0);
    EXPECT_EQ(StyleLetters(f.Editor), "PPPPPNP\n?????") << "the line of the lower end is restyled";
}

TEST(RehighlightLine, PasteOverSeveralLinesRestylesOnlyTheCaretLine)
{
    Fixture f(true, "a");
    // The whole paste is one change, and the caret ends on its last line. "begin" therefore keeps
    // the odd format although it is new text.
    f.TypeAt(1, "\nbegin\nend 1");
    EXPECT_EQ(StyleLetters(f.Editor), "?\n?????\nKKKPN");
}

TEST(RehighlightLine, LongLineIsStyledWhole)
{
    std::string line;
    while (line.size() < 10000) line += "begin x := 12; ";
    Fixture f(true, line);
    f.TypeAt(static_cast<std::int32_t>(line.size()), "1");
    // The letters repeat in the same 15-character unit as the text, so both loops stop at 10005
    // characters and the typed digit adds one more N.
    std::string want;
    while (want.size() < 10000) want += "KKKKKPPPPPPNNPP";
    want += "N";
    EXPECT_EQ(StyleLetters(f.Editor), want);
}

TEST(RehighlightLine, RunsItsEndingStepsWhenTheEditorThrows)
{
    // An editor whose line query fails part-way, as running out of memory would.
    struct Failing : MemoryRichEdit {
        // Off while the text and caret are set up, so that only the restyling under test fails.
        bool Fail = false;
        std::string LineText(std::int32_t line) const override
        {
            if (Fail) throw std::bad_alloc();
            return MemoryRichEdit::LineText(line);
        }
    } editor;
    auto h = NewPascalHighlighter(editor);
    editor.AppendText("begin");
    editor.SetSelectionStart(3);
    editor.Fail = true;
    // The exception has to reach the caller, yet the editor must be left as after a normal
    // restyle: enabled, with its caret where it was and its handler attached.
    EXPECT_THROW(h->RehighlightLine(editor), std::bad_alloc);
    EXPECT_TRUE(editor.IsEnabled());
    EXPECT_EQ(editor.GetSelectionStart(), 3);
    EXPECT_EQ(editor.ChangeHandler.Receiver, h.get());
}

// For files whose tokens each stay on one line, restyling every line gives what loading gave.
TEST(RehighlightLine, RestylingEveryLineMatchesLoading)
{
    StyleTableReset reset;
    struct Source {
        bool Pascal;
        std::string Text;
    };
    // No comment or string here crosses a line break. One that did would be styled differently by
    // the two ways, because a line is restyled without regard to the lines before it.
    const std::vector<Source> sources = {
        {true, "program P;\n{ one }\nvar i: Integer;\nbegin\n\tfor i := 1 to 10 do WriteLn('It''s', i); // x\n"
               "  (* c *) s := 'a' + #13;\nend.\n"},
        {false, "Option Explicit\nDim x, y ' c\nx = \"a\"\"b\" & 3.5\nSub F(a)\n  .Run\nEnd Sub\n"},
    };
    for (const Source& s : sources) {
        SCOPED_TRACE(s.Text);
        MemoryRichEdit loaded;
        auto h = s.Pascal ? NewPascalHighlighter(loaded) : NewVBScriptHighlighter(loaded);
        TempFile file(s.Text);
        ASSERT_TRUE(h->LoadFile(file.Path).Ok());

        Fixture f(s.Pascal, s.Text, {});
        // Lines count from 0, so the line of the last position plus one is their number. The empty
        // line after a final line break is included.
        const std::int32_t lines = f.Editor.LineFromPosition(static_cast<std::int32_t>(f.Editor.Text16().size())) + 1;
        for (std::int32_t l = 0; l < lines; ++l) {
            // Putting the caret at a line's start is what chooses the line to restyle.
            f.Editor.SetSelectionStart(f.Editor.LineStartPosition(l));
            f.Highlighter->RehighlightLine(f.Editor);
        }
        EXPECT_EQ(StyleLetters(f.Editor), StyleLetters(loaded));
    }
}

} // namespace
