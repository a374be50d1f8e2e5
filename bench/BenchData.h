// Real source text for the benchmarks, read at run time from where it lies on the machine;
// none of it is copied into the project.
#pragma once

#include <cstddef>
#include <string>

namespace KolBench {

/// A benchmark's input: the bytes, where they came from, and, when there are none, why.
struct BenchText {
    std::string Bytes;
    std::string Origin; // a few words on where the bytes came from, for the report
    std::string Error;  // set when Bytes is empty: what is missing and how to provide it
};

/// About `bytes` bytes of real Pascal (never less unless the sources run out). Whole files are
/// concatenated, none is cut: the file named by the environment variable KOLPARSE_BENCH_PASCAL,
/// repeated as often as needed, if it is set; else the *.pas, *.pp and *.inc files of Debian's
/// fpc-source under /usr/share/fpcsrc/ (installed by `make bench`), in path order.
BenchText LoadPascalText(std::size_t bytes = 32u << 20);

/// About `bytes` bytes of VBScript: the file named by KOLPARSE_BENCH_VBSCRIPT, else the *.vbs
/// files under ../shared/corpus/vbscript beside the project, each repeated whole as needed.
BenchText LoadVBScriptText(std::size_t bytes = 4u << 20);

} // namespace KolBench
