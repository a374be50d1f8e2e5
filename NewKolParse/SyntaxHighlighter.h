// A highlighter joins one language profile (token rules, reserved words, quote character) and
// the shared style table to one editor. It fills the editor from a file with every token in
// its style, and, as the editor's change handler, restyles the caret's line after each edit.
#pragma once

#include "RichEdit.h"
#include "StyleTable.h"
#include "TokenRules.h"

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace NewKolParse {

enum class LoadStatus { Loaded, Failed, Cancelled };

/// How a load ended. For a failure, Reason says why in plain words ("No such file or
/// directory"); the editor then keeps the text it had.
struct LoadResult {
    LoadStatus Status = LoadStatus::Loaded;
    std::string Reason;
    bool Ok() const { return Status == LoadStatus::Loaded; }
};

/// Told how far a load has come; returning false cancels it. Called now and then while the
/// editor is filled, with the bytes of the source done so far and in all.
class LoadObserver {
public:
    virtual ~LoadObserver() = default;
    virtual bool Progress(std::size_t done, std::size_t total) = 0;
    /// About how many source bytes lie between two reports.
    virtual std::size_t ReportInterval() const { return std::size_t(1) << 20; }
};

class SyntaxHighlighter {
public:
    /// Binds the highlighter to `editor` and installs it as the editor's change handler.
    SyntaxHighlighter(RichEdit& editor, const TokenRules& rules, std::span<const std::string_view> keywords,
                      char quoteChar);
    /// Frees the keyword list. The editor is not touched: its change handler still names this
    /// highlighter, so the next highlighter for it must be made (or the handler detached)
    /// before the editor can report another change.
    virtual ~SyntaxHighlighter() = default;
    SyntaxHighlighter(const SyntaxHighlighter&) = delete;
    SyntaxHighlighter& operator=(const SyntaxHighlighter&) = delete;

    /// The change handler: restyles the line that holds the start of the selection.
    virtual void RehighlightLine(RichEdit& sender);
    /// Installs this highlighter's RehighlightLine as the editor's change handler.
    virtual void AttachChangeHandler();
    /// Empties the editor's change handler.
    virtual void DetachChangeHandler();
    /// Replaces the editor's text with the file's, every token in its style. The file is shown
    /// exactly as it is, in UTF-8, UTF-16 (with its byte-order mark) or Windows-1252. A file
    /// that cannot be read leaves the editor's text as it was and is reported in the result.
    virtual LoadResult LoadFile(const std::string& fileName, LoadObserver* observer = nullptr);

    /// Applies a style's effects and colour, read at this moment, to the editor's selection.
    void ApplyStyle(const TextStyle& style);
    /// True if `word` is one of the profile's reserved words, letters compared without case.
    bool IsKeyword(std::string_view word) const;
    /// Fills the editor from source bytes already in memory, as LoadFile does after reading.
    LoadResult LoadBytes(std::string bytes, LoadObserver* observer = nullptr);

    // The style slots point at the shared StyleTable records.
    TextStyle* PlainStyle;
    TextStyle* KeywordStyle;
    TextStyle* CommentStyle;
    TextStyle* StringStyle;
    TextStyle* NumberStyle;
    /// The profile's reserved words, upper case, sorted.
    std::vector<std::string> KeywordList;
    RichEdit* Editor;
    TokenRules Rules;
    char QuoteChar;

private:
    struct LoadCancelled {};
    const TextStyle& StyleOf(TokenKind kind, std::string_view text) const;
    void FillEditor(std::string_view source, bool windows1252, LoadObserver* observer);
};

std::unique_ptr<SyntaxHighlighter> NewVBScriptHighlighter(RichEdit& editor);
std::unique_ptr<SyntaxHighlighter> NewPascalHighlighter(RichEdit& editor);

} // namespace NewKolParse
