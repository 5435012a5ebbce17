// A long literal term over a file of a few MiB: a 130 KB term over 5 MiB, as a literal
// (plain, ignore case, whole word) and in a UTF-16 file, searched the way a job searches
// (prepare, then search). Two files: a run of "a" whose every byte starts a candidate
// that matches the term up to its middle (the worst case of comparing the whole term at
// each start), and text whose bytes rarely start the term. Time should follow the file's
// size; the term's length should not multiply it.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "scanlib.h"

namespace {

namespace fs = std::filesystem;
constexpr size_t file_size = size_t{5} << 20;
constexpr size_t half_term = 65000;

std::string term() { return std::string(half_term, 'a') + "b" + std::string(half_term, 'a'); }

std::string content(bool worst_case, bool wide) {
    std::string text;
    if (worst_case) {
        text.assign(file_size, 'a');
    } else {
        const std::string line = "static inline int value_of(const struct item *it) { return it->value; }\n";
        while (text.size() < file_size) text += line;
        text.resize(file_size);
    }
    text.replace(file_size / 2, term().size(), term());
    if (!wide) return text;
    std::string units = "\xFF\xFE";
    for (char c : text) {
        units += c;
        units += '\0';
    }
    return units;
}

// args: 0 worst case / 1 text; 0 plain, 1 ignore case, 2 whole word, 3 UTF-16 file.
void long_term_search(benchmark::State& state) {
    const bool worst_case = state.range(0) == 0;
    const int64_t kind = state.range(1);
    const std::string folder = (fs::temp_directory_path() / "gk-bench-long-term").string();
    fs::create_directories(folder);
    const std::string path = folder + "/input";
    std::ofstream(path, std::ios::binary) << content(worst_case, kind == 3);

    _file_ row;
    row.path = path;
    row.opts.terms[0].text = term();
    row.opts.ignore_case = kind == 1 || kind == 3;
    row.opts.whole_word = kind == 2;
    do_file table;
    int32_t matched = 0;
    for (auto _ : state) {
        table.set_do_file({row});
        preparing(table);
        _clear_export();
        searching(table);
        matched = table.files[0].result;
    }
    _clear_export();
    fs::remove_all(folder);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file_size));
    state.counters["matched"] = matched;
}

}  // namespace

BENCHMARK(long_term_search)
    ->ArgsProduct({{0, 1}, {0, 1, 2, 3}})
    ->ArgNames({"text", "kind"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
