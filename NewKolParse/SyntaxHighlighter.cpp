/*
 * Binds one language's token rules and reserved words to an editor and decides which shared style
 * a token gets. The constructor puts a forwarding function into the editor's change slot, so each
 * later text change comes back to RehighlightLine. StyleOf maps a token kind to a style record,
 * asking IsKeyword about words, and ApplyStyle writes such a record into the editor.
 */
#include "SyntaxHighlighter.h"

#include "Keywords.h"

#include <algorithm>
#include <cassert>

namespace NewKolParse {

namespace {

void CallRehighlightLine(void* receiver, RichEdit& sender)
{
    // The slot keeps a bare `void*`, so this cast holds only because both places that install this
    // function store a SyntaxHighlighter's `this` beside it.
    static_cast<SyntaxHighlighter*>(receiver)->RehighlightLine(sender);
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool LessIgnoringAsciiCase(const std::string& a, const std::string& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return AsciiLower(x) < AsciiLower(y); });
}

// No reserved word is longer than this; longer words need no lookup.
constexpr std::size_t LongestKeyword = 16;

} // namespace

SyntaxHighlighter::SyntaxHighlighter(RichEdit& editor, const TokenRules& rules,
                                     std::span<const std::string_view> keywords, char quoteChar)
    : PlainStyle(&StyleTable[PlainSlot]), KeywordStyle(&StyleTable[KeywordSlot]),
      CommentStyle(&StyleTable[CommentSlot]), StringStyle(&StyleTable[StringSlot]),
      NumberStyle(&StyleTable[NumberSlot]), Editor(&editor), Rules(rules), QuoteChar(quoteChar)
{
    Editor->ChangeHandler = {this, CallRehighlightLine};
    for (std::string_view word : keywords) {
        // With NDEBUG this check is gone; a longer word would then sit in the list unfound, as
        // IsKeyword turns it away by length.
        assert(word.size() <= LongestKeyword && "keywords are looked up through a fixed buffer");
        KeywordList.emplace_back(word);
    }
    // IsKeyword's binary search relies on this order. It compares plain bytes while the sort folds
    // to lower case; the two agree for words of upper-case letters and digits.
    std::sort(KeywordList.begin(), KeywordList.end(), LessIgnoringAsciiCase);
}

void SyntaxHighlighter::AttachChangeHandler()
{
    if (Editor) Editor->ChangeHandler = {this, CallRehighlightLine};
}

void SyntaxHighlighter::DetachChangeHandler()
{
    // Empties the slot whoever filled it, even another highlighter.
    if (Editor) Editor->ChangeHandler = {};
}

void SyntaxHighlighter::ApplyStyle(const TextStyle& style)
{
    // All four attributes are set each time, since one left out would carry over from the style
    // before, such as a keyword's bold into a comment.
    Editor->SetSelBold(style.Bold != 0);
    Editor->SetSelItalic(style.Italic != 0);
    Editor->SetSelUnderline(style.Underline != 0);
    Editor->SetSelColour(style.Colour);
}

bool SyntaxHighlighter::IsKeyword(std::string_view word) const
{
    // Must precede the copy below, which is bounded by the word's length alone.
    if (word.size() > LongestKeyword) return false;
    char upper[LongestKeyword];
    for (std::size_t i = 0; i < word.size(); ++i) {
        const char c = word[i];
        upper[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    }
    const std::string_view key(upper, word.size());
    // Signed bounds let an empty list start with `hi` at -1, so the loop is skipped; a word
    // sorting before the first entry ends the same way.
    int lo = 0, hi = static_cast<int>(KeywordList.size()) - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const int order = std::string_view(KeywordList[static_cast<std::size_t>(mid)]).compare(key);
        if (order < 0) lo = mid + 1;
        else if (order > 0) hi = mid - 1;
        else return true;
    }
    return false;
}

const TextStyle& SyntaxHighlighter::StyleOf(TokenKind kind, std::string_view text) const
{
    switch (kind) {
    case KindWord: return IsKeyword(text) ? *KeywordStyle : *PlainStyle;
    case KindString: return *StringStyle;
    case KindNumber: return *NumberStyle;
    case KindComment: return *CommentStyle;
    default: return *PlainStyle;
    }
}

std::unique_ptr<SyntaxHighlighter> NewVBScriptHighlighter(RichEdit& editor)
{
    return std::make_unique<SyntaxHighlighter>(editor, VBScriptRules, VBScriptKeywords, '"');
}

std::unique_ptr<SyntaxHighlighter> NewPascalHighlighter(RichEdit& editor)
{
    return std::make_unique<SyntaxHighlighter>(editor, PascalRules, PascalKeywords, '\'');
}

} // namespace NewKolParse
