// Check Searching Results over 100,000 matched rows: selecting every row with results,
// opening the row menu and painting the list once. Target: under 0.5 s.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMenu>

#include <string>
#include <vector>

#include "Forms.h"
#include "Rp.h"
#include "Status_view.h"
#include "app_bench_main.h"

namespace {

constexpr int row_count = 100000;

// 100,000 listed rows, each with a (content-less) search result.
void list_matched_rows() {
    std::vector<std::string> paths;
    paths.reserve(row_count);
    for (int row = 0; row < row_count; ++row) paths.push_back("/bench/file" + std::to_string(row));
    ReplacerForm->ListPaths(paths);
    for (const std::string& path : paths) ReplacerForm->Session.Results[path];
}

void BM_CheckSearchingResults(benchmark::State& state) {
    list_matched_rows();
    for (auto _ : state) {
        ReplacerForm->PreviewImageBtnClick();
        ReplacerForm->StatusView->viewport()->repaint();
        QApplication::processEvents();
        state.PauseTiming();
        ReplacerForm->PopupMenu_A->hide();
        ReplacerForm->StatusView->clearSelection();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rows"] = ReplacerForm->RowCount();
    ReplacerForm->Session.Results.clear();
}

}  // namespace

BENCHMARK(BM_CheckSearchingResults)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int main(int argc, char** argv) { return RunWindowBenchmarks(argc, argv); }
