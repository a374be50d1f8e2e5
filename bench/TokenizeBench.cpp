// kolparse-bench: how fast the token reader goes, against the floor of touching every byte.
//
//   Tokenize/<language>       the full reader loop: every token's kind, Blanks, source spans
//                             and text, as the highlighter reads them; the text is read with
//                             TokenText(into) into one string kept across the tokens, so the
//                             loop allocates nothing per token
//   ByteClassLoop/<language>  one pass over the same bytes through the 256-entry class table,
//                             counting class changes: what any tokenizer pays at the least
//
// After the runs it prints how many times as long Tokenize takes as ByteClassLoop.
#include "BenchData.h"

#include "ByteClasses.h"
#include "NewKolParse.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <unistd.h>

using namespace NewKolParse;

namespace {

const KolBench::BenchText& PascalText()
{
    static const KolBench::BenchText text = KolBench::LoadPascalText();
    return text;
}

const KolBench::BenchText& VBScriptText()
{
    static const KolBench::BenchText text = KolBench::LoadVBScriptText();
    return text;
}

/// A stream over bytes held elsewhere, so that an iteration does not copy the input first.
class ViewStream : public ByteStream {
public:
    explicit ViewStream(std::string_view bytes) : Bytes(bytes) {}
    std::size_t Read(char* into, std::size_t count) override
    {
        const std::size_t n = std::min(count, Bytes.size());
        std::memcpy(into, Bytes.data(), n);
        Bytes.remove_prefix(n);
        return n;
    }

private:
    std::string_view Bytes;
};

void Tokenize(benchmark::State& state, const KolBench::BenchText& (*load)(), const TokenRules* rules)
{
    const KolBench::BenchText& text = load();
    if (text.Bytes.empty()) {
        state.SkipWithError(text.Error.c_str());
        return;
    }
    std::size_t tokens = 0;
    std::string tokenText;
    for (auto _ : state) {
        ViewStream stream(text.Bytes);
        auto reader = NewSourceParser(*rules, stream);
        for (;;) {
            benchmark::DoNotOptimize(reader->Kind);
            benchmark::DoNotOptimize(reader->Blanks);
            std::string_view blankSource = reader->BlankSource(), tokenSource = reader->TokenSource();
            benchmark::DoNotOptimize(blankSource);
            benchmark::DoNotOptimize(tokenSource);
            reader->TokenText(tokenText);
            benchmark::DoNotOptimize(tokenText);
            ++tokens;
            if (reader->Kind == KindEnd) break;
            reader->ReadToken();
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.Bytes.size()));
    state.counters["tokens"] = benchmark::Counter(static_cast<double>(tokens) / static_cast<double>(state.iterations()));
    state.SetLabel(text.Origin);
}

void ByteClassLoop(benchmark::State& state, const KolBench::BenchText& (*load)())
{
    const KolBench::BenchText& text = load();
    if (text.Bytes.empty()) {
        state.SkipWithError(text.Error.c_str());
        return;
    }
    for (auto _ : state) {
        std::size_t changes = 0;
        std::uint8_t previous = 0;
        for (char c : text.Bytes) {
            const std::uint8_t cls = ByteClasses[static_cast<unsigned char>(c)];
            changes += cls != previous;
            previous = cls;
        }
        benchmark::DoNotOptimize(changes);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.Bytes.size()));
}

/// The console report, with each benchmark's time per iteration kept for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Colour only on a terminal, as the library's own console report does by default.
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // With repetitions the median stands for the benchmark; without, the one run does.
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations == 0) continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type != Run::RT_Iteration && !median) continue;
            Seconds& s = Times[run.run_name.str()];
            if (median || !s.Median) s = {run.real_accumulated_time / static_cast<double>(run.iterations), median};
        }
    }

    void PrintRatios() const
    {
        for (const char* language : {"pascal", "vbscript"}) {
            const auto tokenize = Times.find(std::string("Tokenize/") + language);
            const auto floor = Times.find(std::string("ByteClassLoop/") + language);
            if (tokenize == Times.end() || floor == Times.end()) {
                std::printf("%s: no ratio, a benchmark was skipped or not run\n", language);
                continue;
            }
            std::printf("%s: Tokenize takes %.2f times as long as ByteClassLoop\n", language,
                        tokenize->second.PerIteration / floor->second.PerIteration);
        }
    }

private:
    struct Seconds {
        double PerIteration = 0;
        bool Median = false;
    };
    std::map<std::string, Seconds> Times;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("Tokenize/pascal", Tokenize, PascalText, &PascalRules)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Tokenize/vbscript", Tokenize, VBScriptText, &VBScriptRules)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ByteClassLoop/pascal", ByteClassLoop, PascalText)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ByteClassLoop/vbscript", ByteClassLoop, VBScriptText)->Unit(benchmark::kMillisecond);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
