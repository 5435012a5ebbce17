// Output writing: a 256 MiB buffer with one million found ranges written with each
// operation, compared with a plain write of the same bytes (both flushed to disk); and the
// finishing step over the results of a search of a copy of /usr/include. The writes run
// once on the disk of the temporary folder and once in memory (/dev/shm), where the cost of
// the disk does not hide the cost of the writer itself.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "header_tree.h"
#include "scanlib.h"
#include "job/default_job.h"
#include "write/dispose.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t buffer_bytes = 256 << 20;
constexpr int32_t range_count = 1'000'000;
constexpr int32_t range_length = 8;

enum place { on_disk, in_memory };
const char* const place_names[] = {"disk", "memory"};

std::string make_temp_folder(const fs::path& below) {
    std::string pattern = (below / "gk-bench-XXXXXX").string();
    return ::mkdtemp(pattern.data());
}

std::vector<std::string> made_folders;

void remove_made_folders() {
    std::error_code ignored;
    for (const std::string& folder : made_folders) fs::remove_all(folder, ignored);
}

// One folder per place for the whole run, removed at exit.
const std::string& bench_folder(int where = on_disk) {
    static const std::array<std::string, 2> folders = [] {
        std::atexit(remove_made_folders);
        const fs::path memory = fs::is_directory("/dev/shm") ? "/dev/shm" : fs::temp_directory_path();
        made_folders = {make_temp_folder(fs::temp_directory_path()), make_temp_folder(memory)};
        return std::array<std::string, 2>{made_folders[0], made_folders[1]};
    }();
    return folders[where];
}

// Text-like bytes with one range every (buffer_bytes / range_count) bytes.
const _pack& big_entry() {
    static const _pack entry = [] {
        _pack pack;
        pack.buffer = std::make_shared<f_buffer>();
        f_buffer& buffer = *pack.buffer;
        buffer.length = buffer_bytes;
        buffer.data = static_cast<char*>(std::malloc(buffer_bytes));
        for (int32_t i = 0; i < buffer_bytes; ++i) buffer.data[i] = static_cast<char>('a' + i % 26);
        const std::string path = bench_folder() + "/input/big.bin";
        buffer.name = ::strdup(path.c_str());
        const int32_t stride = buffer_bytes / range_count;
        for (int32_t k = 0; k < range_count; ++k) {
            pack.begins[0].push_back(k * stride);
            pack.ends[0].push_back(k * stride + range_length);
        }
        return pack;
    }();
    return entry;
}

// Real and processor time of one timed stretch. Processor time (this thread, kernel work
// included) is the steadier measure on a busy machine.
struct stopwatch {
    std::chrono::steady_clock::time_point real_start = std::chrono::steady_clock::now();
    double cpu_start = thread_cpu_seconds();

    static double thread_cpu_seconds() {
        timespec now {};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
    }
    double real() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - real_start).count();
    }
    double cpu() const { return thread_cpu_seconds() - cpu_start; }
};

// Mean seconds per plain write, per place: real and processor time.
double plain_real_seconds[2] = {0, 0};
double plain_cpu_seconds[2] = {0, 0};

void BM_plain_write(benchmark::State& state) {
    const f_buffer& buffer = *big_entry().buffer;
    const int where = static_cast<int>(state.range(0));
    state.SetLabel(place_names[where]);
    const std::string path = bench_folder(where) + "/plain.bin";
    double real = 0, cpu = 0;
    for (auto _ : state) {
        ::unlink(path.c_str());  // a new file each time, as the writer makes one
        const stopwatch watch;
        const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
        for (size_t done = 0; done < static_cast<size_t>(buffer.length);) {
            const ssize_t wrote = ::write(fd, buffer.data + done, buffer.length - done);
            if (wrote <= 0) {
                state.SkipWithError("plain write failed");
                break;
            }
            done += static_cast<size_t>(wrote);
        }
        ::fsync(fd);
        ::close(fd);
        real += watch.real();
        cpu += watch.cpu();
    }
    plain_real_seconds[where] = real / static_cast<double>(state.iterations());
    plain_cpu_seconds[where] = cpu / static_cast<double>(state.iterations());
    state.SetBytesProcessed(state.iterations() * int64_t{buffer_bytes});
    ::unlink(path.c_str());
}

struct operation_case {
    const char* label;
    operation_choice operates;
    insert_choice insert_option = insert_choice::before;
    delete_choice delete_option = delete_choice::fill;
};

const operation_case operation_cases[] = {
    {"replace", operation_choice::replace},
    {"insert_before", operation_choice::insert},
    {"insert_after", operation_choice::insert, insert_choice::after},
    {"delete_fill", operation_choice::remove},
    {"delete_decrease", operation_choice::remove, insert_choice::before, delete_choice::decrease},
};

void BM_write_operation(benchmark::State& state) {
    const operation_case& choice = operation_cases[state.range(0)];
    const int where = static_cast<int>(state.range(1));
    state.SetLabel(std::string(choice.label) + " " + place_names[where]);
    dispose writer;
    writer.pack = big_entry();
    writer.pack.opts.operates = choice.operates;
    writer.pack.opts.replace_text = "REPLACED";
    writer.pack.opts.insert_text = "<ins>";
    writer.pack.opts.insert_option = choice.insert_option;
    writer.pack.opts.delete_option = choice.delete_option;
    writer.file_name = writer.pack.buffer->name;
    writer.save_folder = "Customize";
    writer.customize_folder = bench_folder(where);
    const std::string output = bench_folder(where) + writer.file_name;
    double real = 0, cpu = 0;
    for (auto _ : state) {
        ::unlink(output.c_str());  // like the plain write, start without an earlier file
        const stopwatch watch;
        if (writer.apply() != 1) state.SkipWithError(writer.failure.c_str());
        real += watch.real();
        cpu += watch.cpu();
    }
    state.SetBytesProcessed(state.iterations() * int64_t{buffer_bytes});
    const double iterations = static_cast<double>(state.iterations());
    if (plain_real_seconds[where] > 0) {
        state.counters["ratio_to_plain"] = plain_real_seconds[where] / (real / iterations);
        state.counters["cpu_ratio_to_plain"] = plain_cpu_seconds[where] / (cpu / iterations);
    }
    ::unlink(output.c_str());
}

// A copy of the header tree, searched once for "include" (replaced by "INCLUDE").
result_map_type& header_results(int64_t& searched_bytes) {
    static int64_t bytes = 0;
    static result_map_type results = [] {
        const std::string copy = bench_folder() + "/headers";
        copy_header_tree(copy);
        options opts;
        opts.terms[0].text = "include";
        opts.operates = operation_choice::replace;
        opts.replace_text = "INCLUDE";
        opts.file_format = file_format_choice::automatic;
        opts.line_format = line_format_choice::automatic;
        do_file table;
        table.set_do_file(rows_below(copy, opts));
        preparing(table);
        _clear_export();
        searching(table);
        result_map_type found;
        filt_file(found);
        for (const auto& [path, entry] : found) bytes += entry.buffer->length;
        return found;
    }();
    searched_bytes = bytes;
    return results;
}

void BM_finish_header_tree(benchmark::State& state) {
    int64_t bytes = 0;
    const result_map_type& results = header_results(bytes);
    const std::string out = bench_folder() + "/finished";
    fs::create_directories(out);
    size_t written = 0;
    for (auto _ : state) {
        finishing(results, "Customize", out);
        written = 0;
        for (const auto& [path, outcome] : finish_outcomes()) written += outcome.written;
    }
    state.counters["entries"] = static_cast<double>(results.size());
    state.counters["written"] = static_cast<double>(written);
    state.counters["files_per_second"] =
        benchmark::Counter(static_cast<double>(results.size()), benchmark::Counter::kIsIterationInvariantRate);
    state.SetBytesProcessed(state.iterations() * bytes);
}

}  // namespace

BENCHMARK(BM_plain_write)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_write_operation)->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_finish_header_tree)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

BENCHMARK_MAIN();
