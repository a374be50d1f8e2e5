// Restyling the caret's line after an edit.
#include "ByteStream.h"
#include "SourceParser.h"
#include "SyntaxHighlighter.h"
#include "TextEncoding.h"

namespace NewKolParse {

namespace {

// Puts the caret back, gives the editor its input and focus again and re-installs the
// handler, however the restyling ends.
class RestyleEnding {
public:
    explicit RestyleEnding(SyntaxHighlighter& h) : Highlighter(h), SavedCaret(h.Editor->GetSelectionStart()) {}
    ~RestyleEnding()
    {
        RichEdit& e = *Highlighter.Editor;
        e.SetSelectionStart(SavedCaret);
        e.SetEditorEnabled(true);
        e.FocusEditor();
        Highlighter.AttachChangeHandler();
    }

private:
    SyntaxHighlighter& Highlighter;
    const std::int32_t SavedCaret;
};

} // namespace

void SyntaxHighlighter::RehighlightLine(RichEdit&)
{
    RichEdit& e = *Editor;
    DetachChangeHandler();
    e.SetEditorEnabled(false);
    RestyleEnding ending(*this); // the caret as it stands now is the one put back at the end

    MemoryStream lineStream;
    const std::int32_t line = e.LineFromPosition(e.GetSelectionStart());
    lineStream.Write(e.LineText(line));
    lineStream.SetPosition(0);
    auto reader = NewSourceParser(Rules, lineStream);

    // Select the whole line, without its line break, and reset it.
    e.SetSelectionStart(e.LineStartPosition(line));
    e.SetSelectionLength(e.LineLengthAt(e.GetSelectionStart()));
    e.SetSelBold(false);
    e.SetSelColour(0);
    e.SetSelItalic(false);

    // Walk the selection over the line in step with the tokens. Every advance is the true
    // extent of the source bytes in editor characters, so styles land on exactly the right
    // characters after tabs, doubled quotes, unclosed strings and characters beyond ASCII.
    for (;;) {
        e.SetSelectionStart(e.GetSelectionStart() + Utf16Length(reader->BlankSource()));
        const std::string_view token = reader->TokenSource();
        const std::int32_t extent = Utf16Length(token);
        e.SetSelectionLength(extent);
        const TextStyle& style = StyleOf(reader->Kind, token);
        if (&style != PlainStyle) ApplyStyle(style);
        e.SetSelectionStart(e.GetSelectionStart() + e.GetSelectionLength());
        if (reader->ReadToken() == KindEnd) break;
    }
}

} // namespace NewKolParse
