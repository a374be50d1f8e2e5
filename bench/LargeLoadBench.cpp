// LargeLoad/qt/<MB>: loading real Pascal as the viewer does, with its progress dialog and
// events handled during the load, while a 10 ms timer ticks. max_gap_ms is the longest time
// between two ticks from the start of the load until the editor is ready for input: how long
// the window went without answering. The load is the viewer's own: the file read in pieces,
// the text gathered for the document, the progress dialog after half a second.
#include "BenchFile.h"

#include "LoadProgress.h"
#include "NewKolParse.h"
#include "QtRichEdit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>

using namespace NewKolParse;

namespace {

void LargeLoad(benchmark::State& state, std::size_t megabytes)
{
    const KolBench::BenchFile& file = KolBench::PascalFile(megabytes);
    if (!file.Ok()) {
        state.SkipWithError(file.Error.c_str());
        return;
    }
    QWidget window;
    window.resize(800, 600);
    QtRichEdit editor(&window);
    QFont font(QStringLiteral("Courier New"));
    font.setPixelSize(14);
    editor.Widget()->setFont(font);
    editor.Widget()->setGeometry(2, 2, 796, 568);
    window.show();
    QCoreApplication::processEvents();
    auto highlighter = NewPascalHighlighter(editor);

    qint64 maxGap = 0, lastTick = 0;
    bool dialogShown = false;
    QElapsedTimer clock;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        maxGap = std::max(maxGap, now - lastTick);
        lastTick = now;
    });
    // Each load after the first replaces the one before, as a user's second file does, so the
    // freeing of a large document is measured too.
    for (auto _ : state) {
        clock.start();
        lastTick = 0;
        ticker.start();
        LoadResult result;
        {
            KolTintwell::LoadProgress progress(window, editor, QString::fromStdString(file.Path));
            result = highlighter->LoadFile(file.Path, &progress);
            dialogShown = dialogShown || progress.Dialog();
        }
        QCoreApplication::processEvents();
        // The gap up to the moment the editor is ready counts too.
        maxGap = std::max(maxGap, clock.elapsed() - lastTick);
        ticker.stop();
        if (!result.Ok()) {
            state.SkipWithError(result.Reason.c_str());
            return;
        }
    }
    state.counters["max_gap_ms"] = double(maxGap);
    state.counters["progress_shown"] = dialogShown ? 1 : 0;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.Size));
    state.SetLabel(file.Origin);
}

const bool Registered = [] {
    for (const std::size_t megabytes : {10, 50})
        benchmark::RegisterBenchmark(("LargeLoad/qt/" + std::to_string(megabytes)).c_str(), LargeLoad, megabytes)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(3);
    return true;
}();

} // namespace
