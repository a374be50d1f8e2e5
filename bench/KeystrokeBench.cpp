// Keystroke/qt/<KB>: one character typed in the middle of an 80-character line in the middle
// of <KB> KiB of real Pascal, loaded with LoadFile into the Qt editor (offscreen, shown) with a
// Pascal highlighter. The key press is a real QKeyEvent sent to the widget; the highlighter
// restyles the caret's line inside the document's change notification, so the restyle is done
// when the press returns. Only the press is timed: its release, the Backspace that takes the
// character out again and the events that follow (painting) run with the timer paused.
//
// median_us is the median of the run's keystrokes, each timed on its own (the benchmark's time
// is their mean); x_1KB, on the larger document, is that median over the median of
// Keystroke/qt/1's runs in the same process. Run with --benchmark_repetitions for medians
// across repetitions.
#include "BenchData.h"

#include "NewKolParse.h"
#include "QtRichEdit.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace NewKolParse;

namespace {

constexpr std::size_t LineLength = 80;
constexpr Colour Odd = 0x123456; // a colour no style has

// The first line of exactly 80 bytes of plain ASCII code in the sources: an assignment with no
// string, comment or directive in it, so that the typed character lands among code tokens.
std::string CodeLine(const std::string& text)
{
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const bool ascii = std::all_of(line.begin(), line.end(), [](char c) { return c >= ' ' && c < 127; });
        const bool code = line.find(":=") != line.npos && line.find_first_of("'{}\"#") == line.npos &&
                          line.find("(*") == line.npos && line.find("//") == line.npos;
        if (line.size() == LineLength && ascii && code) return std::string(line);
        start = end + 1;
    }
    return {};
}

// `kb` KiB of real Pascal in a file: whole lines of the sources up to the size, with the code
// line put in after the line that crosses the middle.
struct Document {
    std::string Path, Line, Origin, Error;
    int LineNumber = 0; // of the code line
    explicit Document(std::size_t kb)
    {
        const std::size_t bytes = kb << 10;
        // At least 1 MiB is read, to find the code line in; the document takes what it needs.
        KolBench::BenchText source = KolBench::LoadPascalText(std::max<std::size_t>(bytes, 1u << 20));
        if (source.Bytes.empty()) {
            Error = source.Error;
            return;
        }
        Line = CodeLine(source.Bytes);
        if (Line.empty()) {
            Error = "no 80-character line of code in " + source.Origin;
            return;
        }
        std::string text = source.Bytes.substr(0, bytes - LineLength - 1);
        text.erase(text.rfind('\n') + 1); // whole lines only
        const std::size_t middle = text.find('\n', text.size() / 2) + 1;
        text.insert(middle, Line + "\n");
        LineNumber = int(std::count(text.begin(), text.begin() + std::ptrdiff_t(middle), '\n'));
        Origin = std::to_string(text.size()) + " bytes of " + source.Origin;

        char name[] = "/tmp/kolbench-keys-XXXXXX.pas";
        const int fd = ::mkstemps(name, 4);
        if (fd < 0 || ::write(fd, text.data(), text.size()) != ssize_t(text.size())) {
            Error = std::string("cannot write ") + name;
            if (fd >= 0) ::close(fd);
            return;
        }
        ::close(fd);
        Path = name;
    }
    ~Document()
    {
        if (!Path.empty()) std::remove(Path.c_str());
    }
};

// The loaded editor, kept for all runs of one size: a load of 50 MiB takes seconds.
struct Loaded {
    Document Doc;
    std::unique_ptr<QtRichEdit> Editor = std::make_unique<QtRichEdit>();
    std::unique_ptr<SyntaxHighlighter> Highlighter = NewPascalHighlighter(*Editor);
    std::int32_t At = 0; // the middle of the code line
    std::string Error;

    explicit Loaded(std::size_t kb) : Doc(kb)
    {
        if (!Doc.Error.empty()) {
            Error = Doc.Error;
            return;
        }
        QPlainTextEdit* view = Editor->Widget();
        QFont font(QStringLiteral("Courier New"));
        font.setPixelSize(14);
        view->setFont(font);
        view->resize(800, 600);
        view->show();
        const LoadResult result = Highlighter->LoadFile(Doc.Path);
        if (!result.Ok()) {
            Error = result.Reason;
            return;
        }
        const QTextBlock block = view->document()->findBlockByNumber(Doc.LineNumber);
        if (block.text().toStdString() != Doc.Line) {
            Error = "the code line is not where it was put";
            return;
        }
        At = std::int32_t(block.position() + int(LineLength / 2));
        Editor->SetSelectionStart(At);
        QCoreApplication::processEvents();
    }
    ~Loaded()
    {
        Highlighter->DetachChangeHandler();
        Editor.reset(); // the widget goes while the application still stands
    }

    QPlainTextEdit* View() const { return Editor->Widget(); }
    QTextBlock Block() const { return View()->document()->findBlockByNumber(Doc.LineNumber); }

    void Send(int key, const QString& text, QEvent::Type type) const
    {
        QKeyEvent event(type, key, Qt::NoModifier, text);
        QCoreApplication::sendEvent(View(), &event);
    }

    // Paints the code line in a colour no style has, types one character and checks that the
    // whole line was restyled and the caret is after the character; then takes it out again.
    std::string CheckRestyle() const
    {
        Editor->SetSelectionStart(Block().position());
        Editor->SetSelectionLength(std::int32_t(LineLength));
        Editor->SetSelColour(Odd);
        Editor->SetSelectionStart(At);
        Send(Qt::Key_X, QStringLiteral("x"), QEvent::KeyPress);
        Send(Qt::Key_X, QStringLiteral("x"), QEvent::KeyRelease);
        std::string fault;
        if (Block().text().toStdString() != Doc.Line.substr(0, LineLength / 2) + "x" + Doc.Line.substr(LineLength / 2))
            fault = "the key did not reach the document";
        for (auto it = Block().begin(); fault.empty() && !it.atEnd(); ++it)
            if (QtRichEdit::FromQt(it.fragment().charFormat()).Colour == Odd) fault = "the line was not restyled";
        if (fault.empty() && Editor->GetSelectionStart() != At + 1) fault = "the caret is not after the typed character";
        if (fault.empty() && (Editor->ChangeHandler.Receiver != Highlighter.get() || !View()->isEnabled()))
            fault = "the editor is not ready for the next key";
        Send(Qt::Key_Backspace, {}, QEvent::KeyPress);
        Send(Qt::Key_Backspace, {}, QEvent::KeyRelease);
        QCoreApplication::processEvents();
        return fault;
    }
};

std::unique_ptr<Loaded>& Current()
{
    static std::unique_ptr<Loaded> loaded;
    return loaded;
}

// The editor for `kb`, loaded on first use; one size is kept at a time. It is freed from the
// application's destructor at the latest, while widgets may still be deleted.
const Loaded& LoadedFor(std::size_t kb)
{
    static std::size_t size = 0;
    static const bool freedAtExit = [] {
        qAddPostRoutine([] { Current().reset(); });
        return true;
    }();
    (void)freedAtExit;
    std::unique_ptr<Loaded>& loaded = Current();
    if (!loaded || size != kb) {
        loaded.reset();
        loaded = std::make_unique<Loaded>(kb);
        size = kb;
    }
    return *loaded;
}

// Per size, the median keystroke of each run so far, in seconds.
std::map<std::size_t, std::vector<double>> MediansOf;

double Median(std::vector<double> values)
{
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(values.size() / 2), values.end());
    return values[values.size() / 2];
}

void Keystroke(benchmark::State& state, std::size_t kb)
{
    const Loaded& loaded = LoadedFor(kb);
    if (!loaded.Error.empty()) {
        state.SkipWithError(loaded.Error.c_str());
        return;
    }
    if (const std::string fault = loaded.CheckRestyle(); !fault.empty()) {
        state.SkipWithError(fault.c_str());
        return;
    }
    std::vector<double> times;
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        const auto start = std::chrono::steady_clock::now();
        QCoreApplication::sendEvent(loaded.View(), &press);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.PauseTiming();
        times.push_back(took.count());
        loaded.Send(Qt::Key_X, QStringLiteral("x"), QEvent::KeyRelease);
        loaded.Send(Qt::Key_Backspace, {}, QEvent::KeyPress);
        loaded.Send(Qt::Key_Backspace, {}, QEvent::KeyRelease);
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    if (loaded.Block().text().toStdString() != loaded.Doc.Line) {
        state.SkipWithError("the line did not come back as it was");
        return;
    }
    const double median = Median(times);
    MediansOf[kb].push_back(median);
    state.counters["median_us"] = median * 1e6;
    if (kb != 1 && MediansOf.count(1)) state.counters["x_1KB"] = median / Median(MediansOf[1]);
    state.SetLabel(loaded.Doc.Origin);
}

const bool Registered = [] {
    for (const std::size_t kb : {std::size_t(1), std::size_t(51200)})
        benchmark::RegisterBenchmark(("Keystroke/qt/" + std::to_string(kb)).c_str(), Keystroke, kb)
            ->Unit(benchmark::kMicrosecond);
    return true;
}();

} // namespace
