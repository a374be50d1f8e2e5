// LoadFile/memory/<MB>: loading real Pascal from a file into the in-memory editor, reading,
// decoding, tokenizing and styling included: what the core costs without a widget.
#include "BenchFile.h"

#include "NewKolParse.h"

#include <benchmark/benchmark.h>

namespace {

void LoadIntoMemory(benchmark::State& state, std::size_t megabytes)
{
    const KolBench::BenchFile& file = KolBench::PascalFile(megabytes);
    if (!file.Ok()) {
        state.SkipWithError(file.Error.c_str());
        return;
    }
    NewKolParse::MemoryRichEdit editor;
    auto highlighter = NewKolParse::NewPascalHighlighter(editor);
    for (auto _ : state) {
        state.PauseTiming();
        editor.ClearText(); // freeing the last load is not part of the next
        state.ResumeTiming();
        const NewKolParse::LoadResult result = highlighter->LoadFile(file.Path);
        if (!result.Ok()) {
            state.SkipWithError(result.Reason.c_str());
            return;
        }
        benchmark::DoNotOptimize(editor.Formats().data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.Size));
    state.SetLabel(file.Origin);
}

const bool Registered = [] {
    for (const std::size_t megabytes : {1, 10, 50})
        benchmark::RegisterBenchmark(("LoadFile/memory/" + std::to_string(megabytes)).c_str(), LoadIntoMemory, megabytes)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    return true;
}();

} // namespace
