// The glob matcher: ignore-file lines and -g globs as trees carry them, matched against
// names and paths as a walk meets them (time per match), and globs that would make a
// backtracking matcher run for minutes.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "walk/glob.h"

namespace {

const std::vector<std::string>& paths() {
    static const std::vector<std::string> made = [] {
        std::vector<std::string> out;
        const char* folders[] = {"src", "src/engine", "include/gravelkin", "tests/engine/data", "build/gen", "docs"};
        const char* names[] = {"Walk.cpp", "Glob.h", "main.o", "README.md", "config.json", "a_rather_long_name_of_a_test_file.cpp"};
        for (const char* folder : folders)
            for (const char* name : names) out.push_back(std::string(folder) + "/" + name);
        return out;
    }();
    return made;
}

void match_all(benchmark::State& state, const std::string& text, bool by_name) {
    const glob_pattern glob(text);
    size_t matched = 0;
    for (auto _ : state) {
        for (const std::string& path : paths()) {
            const std::string_view subject = by_name ? std::string_view(path).substr(path.rfind('/') + 1) : path;
            matched += glob.matches(subject);
        }
    }
    benchmark::DoNotOptimize(matched);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * paths().size()));
}

std::string repeated(const std::string& part, int times) {
    std::string whole;
    for (int k = 0; k < times; ++k) whole += part;
    return whole;
}

void evil(benchmark::State& state, const std::string& text, const std::string& path) {
    const glob_pattern glob(text);
    for (auto _ : state) benchmark::DoNotOptimize(glob.matches(path));
}

}  // namespace

BENCHMARK_CAPTURE(match_all, literal_name, std::string("build"), true);
BENCHMARK_CAPTURE(match_all, star_suffix, std::string("*.o"), true);
BENCHMARK_CAPTURE(match_all, braces, std::string("*.{c,h,cpp}"), true);
BENCHMARK_CAPTURE(match_all, set, std::string("[Rr][Ee][Aa][Dd]*"), true);
BENCHMARK_CAPTURE(match_all, any_levels, std::string("**/gen/**"), false);
BENCHMARK_CAPTURE(match_all, anchored, std::string("tests/*/data/*.json"), false);
// Ending in a set, so that no quick look at the path's last bytes refuses it.
BENCHMARK_CAPTURE(evil, stars, repeated("*a", 14) + "*[bc]", std::string(40, 'a'));
BENCHMARK_CAPTURE(evil, many_stars_long_name, repeated("*a", 40) + "*[bc]", std::string(255, 'a'));
BENCHMARK_CAPTURE(evil, double_stars, repeated("**/a/", 14) + "[bc]", repeated("a/", 200) + "a");

BENCHMARK_MAIN();
