// Loading a file into the editor with every token in its style.
#include "ByteStream.h"
#include "SourceParser.h"
#include "SyntaxHighlighter.h"
#include "TextEncoding.h"

#include <algorithm>
#include <new>
#include <sys/stat.h>

namespace NewKolParse {

namespace {

// Reads the whole file, so that the encoding can be told before anything is shown and a file
// that cannot be read leaves the editor untouched.
struct LoadCancelledWhileReading {};

bool ReadWholeFile(const std::string& fileName, std::string& bytes, std::string& reason, LoadObserver* observer)
{
    FileStream stream(fileName);
    if (stream.Failed()) {
        reason = stream.ErrorText();
        return false;
    }
    try {
        struct stat info {};
        std::size_t expected = 0;
        if (::stat(fileName.c_str(), &info) == 0 && info.st_size > 0) expected = static_cast<std::size_t>(info.st_size);
        bytes.reserve(expected + 1);
        // With an observer the file is read in pieces, so that it hears of progress (and may
        // cancel) while a large file comes off the disk.
        const std::size_t piece = observer ? observer->ReportInterval() : std::size_t(-1);
        const std::size_t chunk = 1 << 16;
        for (;;) {
            const std::size_t have = bytes.size();
            if (bytes.capacity() - have < chunk) bytes.reserve(have + have / 2 + chunk);
            const std::size_t room = std::min(bytes.capacity() - have, piece);
            bytes.resize(have + room);
            const std::size_t n = stream.Read(bytes.data() + have, room);
            bytes.resize(have + n);
            if (n == 0) break;
            if (observer && !observer->Progress(0, std::max(expected, bytes.size()))) throw LoadCancelledWhileReading{};
        }
    } catch (const std::bad_alloc&) {
        reason = "the file is too large for the memory available";
        return false;
    }
    if (stream.Failed()) {
        reason = stream.ErrorText();
        return false;
    }
    return true;
}

// Gathers consecutive pieces of equal style into one run and hands each run to the editor
// with one style application and one append. The editor gets the file's own text: a CR LF
// or a lone CR becomes one line feed, a NUL shows as U+FFFD, and Windows-1252 bytes become
// their characters.
class RunWriter {
public:
    RunWriter(SyntaxHighlighter& highlighter, bool windows1252) : Highlighter(highlighter), Windows1252(windows1252) {}

    void Add(const TextStyle& style, std::string_view bytes)
    {
        if (bytes.empty()) return;
        if (HavePending && !(style == PendingStyle)) Flush();
        PendingStyle = style;
        HavePending = true;
        AppendShown(bytes);
        if (Pending.size() >= FlushSize) Flush();
    }

    void Flush()
    {
        if (Pending.empty()) return;
        if (!HaveApplied || !(Applied == PendingStyle)) {
            Highlighter.ApplyStyle(PendingStyle);
            Applied = PendingStyle;
            HaveApplied = true;
        }
        Highlighter.Editor->AppendText(Pending);
        Pending.clear();
    }

private:
    // Long runs (a huge comment) go out in pieces, so that the pending text stays small.
    static constexpr std::size_t FlushSize = 1 << 16;

    void AppendShown(std::string_view bytes)
    {
        std::size_t plain = 0; // start of bytes not yet copied
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const char c = bytes[i];
            if (c != '\r' && c != '\n' && c != 0) {
                AfterCR = false;
                continue;
            }
            CopyText(bytes.substr(plain, i - plain));
            plain = i + 1;
            if (c == '\n') {
                if (!AfterCR) Pending.push_back('\n'); // the LF of a CR LF is already there
                AfterCR = false;
            } else if (c == '\r') {
                Pending.push_back('\n');
                AfterCR = true;
            } else {
                Pending += "\xEF\xBF\xBD"; // U+FFFD for a NUL
                AfterCR = false;
            }
        }
        CopyText(bytes.substr(plain));
    }

    void CopyText(std::string_view text)
    {
        if (Windows1252) AppendWindows1252AsUtf8(Pending, text);
        else Pending.append(text);
    }

    SyntaxHighlighter& Highlighter;
    const bool Windows1252;
    std::string Pending;
    TextStyle PendingStyle, Applied;
    bool HavePending = false, HaveApplied = false, AfterCR = false;
};

// Restores the editor's usual state however a load ends.
class EditorRestorer {
public:
    explicit EditorRestorer(SyntaxHighlighter& h) : Highlighter(h) {}
    ~EditorRestorer()
    {
        RichEdit& e = *Highlighter.Editor;
        e.SetEditorEnabled(true);
        e.SetSelectionStart(0);
        e.ResumeRedraw();
        Highlighter.AttachChangeHandler();
        e.FocusEditor();
    }

private:
    SyntaxHighlighter& Highlighter;
};

} // namespace

LoadResult SyntaxHighlighter::LoadFile(const std::string& fileName, LoadObserver* observer)
{
    std::string bytes, reason;
    try {
        if (!ReadWholeFile(fileName, bytes, reason, observer)) return {LoadStatus::Failed, reason};
    } catch (const LoadCancelledWhileReading&) {
        return {LoadStatus::Cancelled, "the load was cancelled"};
    }
    return LoadBytes(std::move(bytes), observer);
}

LoadResult SyntaxHighlighter::LoadBytes(std::string bytes, LoadObserver* observer)
{
    std::size_t bomLength = 0;
    const SourceEncoding encoding = DetectEncoding(bytes, bomLength);
    std::string utf8;
    std::string_view source = std::string_view(bytes).substr(bomLength);
    try {
        if (encoding == SourceEncoding::Utf16LE || encoding == SourceEncoding::Utf16BE) {
            utf8 = Utf16ToUtf8(source, encoding == SourceEncoding::Utf16BE);
            source = utf8;
        }
    } catch (const std::bad_alloc&) {
        return {LoadStatus::Failed, "the file is too large for the memory available"};
    }

    // Freeing a large text takes a while: the observer hears of progress first.
    if (observer && !observer->Progress(0, source.size())) return {LoadStatus::Cancelled, "the load was cancelled"};
    DetachChangeHandler();
    Editor->ClearText();
    Editor->SuspendRedraw();
    Editor->SetEditorEnabled(false);
    EditorRestorer restorer(*this);
    try {
        FillEditor(source, encoding == SourceEncoding::Windows1252, observer);
    } catch (const LoadCancelled&) {
        Editor->ClearText();
        return {LoadStatus::Cancelled, "the load was cancelled"};
    } catch (const std::bad_alloc&) {
        Editor->ClearText();
        return {LoadStatus::Failed, "the file is too large for the memory available"};
    }
    return {};
}

void SyntaxHighlighter::FillEditor(std::string_view source, bool windows1252, LoadObserver* observer)
{
    ViewStream stream(source);
    auto reader = NewSourceParser(Rules, stream);
    RunWriter writer(*this, windows1252);
    std::size_t done = 0, nextReport = 0;
    const std::size_t reportEvery = observer ? observer->ReportInterval() : 0;
    for (;;) {
        const std::string_view blanks = reader->BlankSource(), token = reader->TokenSource();
        writer.Add(*PlainStyle, blanks);
        writer.Add(StyleOf(reader->Kind, token), token);
        if (reader->Kind == KindEnd) break;
        done += blanks.size() + token.size();
        if (observer && done >= nextReport) {
            writer.Flush();
            if (!observer->Progress(done, source.size())) throw LoadCancelled{};
            nextReport = done + reportEvery;
        }
        reader->ReadToken();
    }
    writer.Flush();
    if (observer && !observer->Progress(source.size(), source.size())) throw LoadCancelled{};
}

} // namespace NewKolParse
