// Search speed: each recogniser over a 256 MiB buffer of header text, reported as a ratio
// to memchr over the same buffer ("vs_memchr", processor time), and preparing + searching
// one literal over a copy of the system header tree (wall time; compare with
// bench/search_vs_rg.sh).
//
// GK_TREE=<folder> searches that folder instead of a fresh copy of /usr/include;
// GK_LITERAL=<text> changes the literal (default "memmove"); with GK_PATTERN=1 the tree is
// searched with it as a pattern term instead.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <ctime>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "header_tree.h"
#include "scanlib.h"

namespace {

namespace fs = std::filesystem;
constexpr size_t buffer_size = size_t{256} << 20;

std::string literal() {
    const char* chosen = std::getenv("GK_LITERAL");
    return chosen && *chosen ? chosen : "memmove";
}

// 256 MiB of real header text (repeated as needed), so digits, addresses and the literal
// occur as often as they do in source trees.
const std::string& header_text() {
    static const std::string text = [] {
        std::string out;
        out.reserve(buffer_size);
        for (int pass = 0; out.size() < buffer_size && pass < 4; ++pass) {
            std::error_code error;
            for (auto it = fs::recursive_directory_iterator("/usr/include", error);
                 it != fs::recursive_directory_iterator() && out.size() < buffer_size; it.increment(error)) {
                if (!it->is_regular_file(error)) continue;
                std::ifstream in(it->path(), std::ios::binary);
                out.append(std::istreambuf_iterator<char>(in), {});
            }
        }
        while (out.size() < buffer_size) out += "no headers here 10.0.0.1 http://example.org 42\n";
        out.resize(buffer_size);
        return out;
    }();
    return text;
}

// The calling thread's processor time: the machine may be shared, so ratios are taken
// over the time actually spent scanning rather than the wall clock.
double thread_seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void memchr_pass(const char* bytes, file_offset length) {
    benchmark::DoNotOptimize(std::memchr(bytes, '\x01', static_cast<size_t>(length)));
}

// Runs `pass` over the buffer and reports its throughput and its speed relative to a
// memchr pass (for a byte that is not there) run alternately with it over the same bytes.
template <class Pass>
void over_buffer(benchmark::State& state, Pass pass) {
    const std::string& text = header_text();
    const auto length = static_cast<file_offset>(text.size());
    double pass_seconds = 0, memchr_seconds = 0;
    for (auto _ : state) {
        double start = thread_seconds();
        pass(text.data(), length);
        pass_seconds += thread_seconds() - start;
        state.PauseTiming();
        start = thread_seconds();
        memchr_pass(text.data(), length);
        memchr_seconds += thread_seconds() - start;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["vs_memchr"] = memchr_seconds / pass_seconds;
}

void memchr_baseline(benchmark::State& state) { over_buffer(state, memchr_pass); }

void literal_search(benchmark::State& state) {
    const std::string pattern = literal();
    file_offset hits = 0;
    over_buffer(state, [&](const char* bytes, file_offset length) {
        file_offset* result = b_search(bytes, length, pattern.data(), static_cast<int32_t>(pattern.size()));
        hits = result[0];
        free_result(result);
    });
    state.counters["hits"] = double(hits);
}

template <irange* (*recogniser)(const char*, file_offset)>
void particular_search(benchmark::State& state) {
    file_offset found = 0;
    over_buffer(state, [&](const char* bytes, file_offset length) {
        irange* ranges = recogniser(bytes, length);
        found = count_b_number(ranges);
        free_irange(ranges);
    });
    state.counters["hits"] = double(found);
}

// A private copy of the header tree (or the folder GK_TREE names), listed once.
struct header_tree {
    std::string root;
    bool owned = false;
    std::vector<_file_> rows;

    header_tree() {
        if (const char* given = std::getenv("GK_TREE"); given && *given) {
            root = given;
        } else {
            root = (fs::temp_directory_path() / "gk-bench-include").string();
            fs::remove_all(root);
            copy_header_tree(root);
            owned = true;
        }
        options opts;
        opts.terms[0].text = literal();
        if (const char* pattern = std::getenv("GK_PATTERN"); pattern && *pattern) opts.text_type = text_type_choice::pattern;
        rows = rows_below(root, opts);
    }
    ~header_tree() {
        if (owned) fs::remove_all(root);
    }
};

void prepare_and_search_tree(benchmark::State& state) {
    static header_tree tree;
    do_file table;
    int32_t matched = 0;
    for (auto _ : state) {
        table.set_do_file(tree.rows);
        preparing(table);
        _clear_export();
        searching(table);
        result_map_type copy;
        filt_file(copy);
        matched = static_cast<int32_t>(copy.size());
    }
    _clear_export();
    state.counters["files"] = static_cast<double>(tree.rows.size());
    state.counters["matched"] = matched;
}

}  // namespace

BENCHMARK(memchr_baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(literal_search)->Unit(benchmark::kMillisecond);
BENCHMARK(particular_search<b_number>)->Name("b_number")->Unit(benchmark::kMillisecond);
BENCHMARK(particular_search<b_www>)->Name("b_www")->Unit(benchmark::kMillisecond);
BENCHMARK(particular_search<b_ip>)->Name("b_ip")->Unit(benchmark::kMillisecond);
BENCHMARK(prepare_and_search_tree)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0)->Iterations(3);

BENCHMARK_MAIN();
