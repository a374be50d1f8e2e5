// koltintwell-bench: loading real Pascal into the viewer's editor widget, offscreen, until it
// is ready for input (events processed, the first screen painted).
//
//   PlainTextFloor/qt/<MB>  QPlainTextEdit::setPlainText of the text LoadFile shows, unstyled,
//                           in one call, into the same widget: what the widget itself costs.
//                           The text is decoded beforehand and not timed.
//   LoadFile/qt/<MB>        SyntaxHighlighter::LoadFile through QtRichEdit: reading the file,
//                           decoding, tokenizing and every token in its style.
//
// peak_MiB is the growth of the peak resident set over one load, measured in a fresh process
// (this program run again with --peak-of): its resident set is taken right before the load,
// the kernel's high-water mark is reset to it (/proc/self/clear_refs), and after the load the
// high-water mark less that base is the peak. For the floor the decoded text is already in
// memory then and not counted; for LoadFile everything is, the file's bytes included.
// After the runs the program prints, per size, LoadFile's time and peak as multiples of the
// floor's.
#include "BenchFile.h"

#include "NewKolParse.h"
#include "QtRichEdit.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

using namespace NewKolParse;

namespace {

constexpr std::size_t Sizes[] = {1, 10, 50}; // MiB

// The text LoadFile shows for a file, without its formats.
class TextOnlyEditor : public RichEdit {
public:
    std::string Text;
    void ClearText() override { Text.clear(); }
    void AppendText(std::string_view text) override { Text += text; }
    void SuspendRedraw() override {}
    void ResumeRedraw() override {}
    void SetEditorEnabled(bool) override {}
    void FocusEditor() override {}
    void SetSelBold(bool) override {}
    void SetSelItalic(bool) override {}
    void SetSelUnderline(bool) override {}
    void SetSelColour(Colour) override {}
    std::int32_t GetSelectionStart() const override { return 0; }
    void SetSelectionStart(std::int32_t) override {}
    std::int32_t GetSelectionLength() const override { return 0; }
    void SetSelectionLength(std::int32_t) override {}
    std::int32_t LineFromPosition(std::int32_t) const override { return 0; }
    std::int32_t LineStartPosition(std::int32_t) const override { return 0; }
    std::int32_t LineLengthAt(std::int32_t) const override { return 0; }
    std::string LineText(std::int32_t) const override { return {}; }
};

QString ShownText(const std::string& path)
{
    TextOnlyEditor editor;
    NewPascalHighlighter(editor)->LoadFile(path);
    return QString::fromUtf8(editor.Text.data(), qsizetype(editor.Text.size()));
}

// The widget as the viewer has it: a window of 800 x 600 in a fixed-pitch font, shown.
void ShowEditor(QtRichEdit& editor)
{
    QFont font(QStringLiteral("Courier New"));
    font.setPixelSize(14);
    editor.Widget()->setFont(font);
    editor.Widget()->resize(800, 600);
    editor.Widget()->show();
    QCoreApplication::processEvents();
}

// ---- Peak memory, in a fresh process -----------------------------------------------------

long StatusKiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    const std::string key = std::string(field) + ":";
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
    return -1;
}

// The child's side: one load of `kind` ("floor" or "load") from `path`; prints the peak's
// growth in KiB, or -1 if the high-water mark cannot be reset.
int MeasurePeak(const std::string& kind, const std::string& path)
{
    QtRichEdit editor;
    ShowEditor(editor);
    auto highlighter = NewPascalHighlighter(editor);
    QString text;
    if (kind == "floor") text = ShownText(path);
    QCoreApplication::processEvents();
    const long base = StatusKiB("VmRSS");
    std::ofstream reset("/proc/self/clear_refs");
    reset << "5" << std::flush;
    if (!reset) {
        std::printf("-1\n");
        return 0;
    }
    if (kind == "floor") editor.Widget()->setPlainText(text);
    else highlighter->LoadFile(path);
    QCoreApplication::processEvents();
    std::printf("%ld\n", StatusKiB("VmHWM") - base);
    std::fflush(stdout);
    ::_exit(0); // the teardown of a large document is not part of the run
}

// The parent's side: the peak of one load in MiB (measured once per run), or -1.
double PeakMiB(const std::string& kind, const std::string& path)
{
    static std::map<std::string, double> measured;
    const std::string key = kind + ":" + path;
    if (const auto found = measured.find(key); found != measured.end()) return found->second;
    const std::string command =
        std::filesystem::read_symlink("/proc/self/exe").string() + " --peak-of=" + key + " 2>/dev/null";
    double peak = -1;
    if (FILE* child = ::popen(command.c_str(), "r")) {
        long kib = -1;
        if (std::fscanf(child, "%ld", &kib) == 1 && kib >= 0) peak = double(kib) / 1024;
        ::pclose(child);
    }
    return measured[key] = peak;
}

void SetPeak(benchmark::State& state, const std::string& kind, const std::string& path)
{
    const double peak = PeakMiB(kind, path);
    if (peak >= 0) state.counters["peak_MiB"] = peak;
}

// ---- The benchmarks ----------------------------------------------------------------------

void PlainTextFloor(benchmark::State& state, std::size_t megabytes)
{
    const KolBench::BenchFile& file = KolBench::PascalFile(megabytes);
    if (!file.Ok()) {
        state.SkipWithError(file.Error.c_str());
        return;
    }
    const QString text = ShownText(file.Path);
    QtRichEdit editor;
    ShowEditor(editor);
    for (auto _ : state) {
        state.PauseTiming();
        editor.Widget()->clear(); // freeing the last load is not part of the next
        QCoreApplication::processEvents();
        state.ResumeTiming();
        editor.Widget()->setPlainText(text);
        QCoreApplication::processEvents();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.Size));
    state.SetLabel(file.Origin);
    SetPeak(state, "floor", file.Path);
}

void LoadFileQt(benchmark::State& state, std::size_t megabytes)
{
    const KolBench::BenchFile& file = KolBench::PascalFile(megabytes);
    if (!file.Ok()) {
        state.SkipWithError(file.Error.c_str());
        return;
    }
    QtRichEdit editor;
    ShowEditor(editor);
    auto highlighter = NewPascalHighlighter(editor);
    for (auto _ : state) {
        state.PauseTiming();
        editor.ClearText();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        const LoadResult result = highlighter->LoadFile(file.Path);
        QCoreApplication::processEvents();
        if (!result.Ok()) {
            state.SkipWithError(result.Reason.c_str());
            return;
        }
    }
    if (editor.Widget()->document()->characterCount() != ShownText(file.Path).size() + 1) {
        state.SkipWithError("the editor does not hold the text of the file");
        return;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.Size));
    state.SetLabel(file.Origin);
    SetPeak(state, "load", file.Path);
}

// The console report, with each benchmark's time per iteration (the median when repeated)
// kept for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations == 0) continue;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
            if (run.run_type == Run::RT_Aggregate || !Medians.count(run.run_name.function_name)) Times[run.run_name.function_name] = seconds;
            if (run.run_type == Run::RT_Aggregate) Medians[run.run_name.function_name] = true;
            const auto peak = run.counters.find("peak_MiB");
            if (peak != run.counters.end()) Peaks[run.run_name.function_name] = peak->second.value;
        }
    }

    void PrintRatios() const
    {
        for (const std::size_t megabytes : Sizes) {
            const std::string load = "LoadFile/qt/" + std::to_string(megabytes);
            const std::string floor = "PlainTextFloor/qt/" + std::to_string(megabytes);
            if (!Times.count(load) || !Times.count(floor)) continue;
            std::printf("%s: %.2f times the time of %s", load.c_str(), Times.at(load) / Times.at(floor), floor.c_str());
            if (Peaks.count(load) && Peaks.count(floor))
                std::printf(", %.2f times its peak memory", Peaks.at(load) / Peaks.at(floor));
            std::printf("\n");
        }
    }

private:
    std::map<std::string, double> Times, Peaks;
    std::map<std::string, bool> Medians;
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const std::string flag = "--peak-of=";
        if (argument.rfind(flag, 0) != 0) continue;
        const std::string what = argument.substr(flag.size());
        const std::size_t colon = what.find(':');
        return MeasurePeak(what.substr(0, colon), colon == std::string::npos ? "" : what.substr(colon + 1));
    }

    for (const std::size_t megabytes : Sizes) {
        const std::string size = std::to_string(megabytes);
        benchmark::RegisterBenchmark(("PlainTextFloor/qt/" + size).c_str(), PlainTextFloor, megabytes)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("LoadFile/qt/" + size).c_str(), LoadFileQt, megabytes)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
