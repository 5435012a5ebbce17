// The found-positions viewer on a 256 MiB file with 100,000 found ranges: how long it
// takes to open (build and mark the view) and to paint one screen at a scroll position,
// in the text view and in the hexadecimal view; opening a file of empty lines as text; a
// 3 GiB text file's time to first paint; and how long the Changes view takes from being chosen to showing its rows, as a diff and as
// hexadecimal pairs.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QScrollBar>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

#include <sys/mman.h>
#include <unistd.h>

#include "Byte_view.h"
#include "Changes_view.h"
#include "Forms.h"
#include "Percent.h"
#include "Viewer.h"

namespace {

constexpr int32_t file_bytes = 256 << 20;
constexpr int32_t mark_count = 100000;

// Lines of 40 to 119 printable bytes, some non-ASCII text among them, and the found
// ranges spread evenly over the file, shared among the three terms.
const _pack& sample_entry() {
    static const _pack entry = [] {
        _pack made;
        made.buffer = std::make_shared<f_buffer>();
        made.buffer->length = file_bytes;
        made.buffer->data = static_cast<char*>(std::malloc(file_bytes));
        char* data = made.buffer->data;
        std::mt19937 random(7);
        int32_t at = 0;
        while (at < file_bytes) {
            const int32_t line = 40 + int32_t(random() % 80);
            for (int32_t k = 0; k < line && at < file_bytes; ++k, ++at)
                data[at] = char('a' + at % 26);
            if (at + 2 <= file_bytes) std::memcpy(data + at - 4, "\xC3\xA9", 2);
            if (at < file_bytes) data[at++] = '\n';
        }
        const int32_t spacing = file_bytes / mark_count;
        for (int32_t k = 0; k < mark_count; ++k) {
            made.begins[k % 3].push_back(k * spacing);
            made.ends[k % 3].push_back(k * spacing + 5);
        }
        return made;
    }();
    return entry;
}

// The worst case for the text view's row index: every byte a line of its own.
const _pack& empty_lines_entry() {
    static const _pack entry = [] {
        _pack made = sample_entry();
        made.buffer = std::make_shared<f_buffer>();
        made.buffer->length = file_bytes;
        made.buffer->data = static_cast<char*>(std::malloc(file_bytes));
        std::memset(made.buffer->data, '\n', file_bytes);
        return made;
    }();
    return entry;
}

void open_view(benchmark::State& state, const _pack& sample, bool binary) {
    _pack entry = sample;
    entry.opts.file_format = binary ? file_format_choice::binary : file_format_choice::text;
    for (auto _ : state) {
        FileViewer->Load("/bench/sample", entry);
        FileViewer->FormShow();
        benchmark::DoNotOptimize(FileViewer->RichTextWindow->RowCount());
    }
    state.counters["rows"] = FileViewer->RichTextWindow->RowCount();
}

void paint_screens(benchmark::State& state, bool binary) {
    _pack entry = sample_entry();
    entry.opts.file_format = binary ? file_format_choice::binary : file_format_choice::text;
    FileViewer->Load("/bench/sample", entry);
    FileViewer->FormShow();
    FileViewer->show();
    QWidget* viewport = FileViewer->RichTextWindow->viewport();
    QScrollBar* bar = FileViewer->RichTextWindow->verticalScrollBar();
    QImage screen(viewport->size(), QImage::Format_RGB32);
    std::mt19937 random(11);
    for (auto _ : state) {
        bar->setValue(int(random() % uint32_t(bar->maximum() + 1)));
        viewport->render(&screen);
    }
    FileViewer->hide();
}

// From choosing the Changes view to its rows being ready (built on a worker thread while
// the window's event loop runs), every place replaced by a text of another length.
void open_changes(benchmark::State& state, bool binary) {
    _pack entry = sample_entry();
    entry.opts.file_format = binary ? file_format_choice::binary : file_format_choice::text;
    entry.opts.operates = operation_choice::replace;
    entry.opts.replace_text = "REPLACED";
    FileViewer->SetFiles({{"/bench/sample", &entry}});
    FileViewer->ShowFile(0);
    for (auto _ : state) {
        FileViewer->ChangesBox->setChecked(true);
        while (!FileViewer->ChangesView->IsReady())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        state.PauseTiming();
        FileViewer->ChangesBox->setChecked(false);
        state.ResumeTiming();
    }
    state.counters["rows"] = double(FileViewer->ChangesView->RowCount());
}

void BM_OpenTextView(benchmark::State& state) { open_view(state, sample_entry(), false); }
void BM_OpenHexView(benchmark::State& state) { open_view(state, sample_entry(), true); }
void BM_OpenTextViewEmptyLines(benchmark::State& state) {
    open_view(state, empty_lines_entry(), false);
}
void BM_OpenChangesDiff(benchmark::State& state) { open_changes(state, false); }
void BM_OpenChangesHex(benchmark::State& state) { open_changes(state, true); }
// A 3 GiB sparse file, mapped read-only as the search maps a large file, opened as text:
// the time from Load to the first screen painted. Its rows are indexed in the background,
// so opening does not wait for them; closing stops the indexing.
void BM_OpenHugeSparseText(benchmark::State& state) {
    constexpr file_offset huge_bytes = file_offset(3) << 30;
    char path[] = "/tmp/gk_bench_viewer_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0 || ftruncate(fd, huge_bytes) != 0) return state.SkipWithError("no sparse file");
    void* bytes = mmap(nullptr, size_t(huge_bytes), PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    unlink(path);
    if (bytes == MAP_FAILED) return state.SkipWithError("no mapping");
    _pack entry;
    entry.buffer = std::make_shared<f_buffer>();
    entry.buffer->length = huge_bytes;
    entry.buffer->data = static_cast<char*>(bytes);
    FileViewer->show();
    QWidget* viewport = FileViewer->RichTextWindow->viewport();
    QImage screen(viewport->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        FileViewer->Load("/bench/huge", entry);
        FileViewer->FormShow();
        viewport->render(&screen);
        state.PauseTiming();
        state.counters["rows_at_paint"] = FileViewer->RichTextWindow->RowCount();
        FileViewer->done(QDialog::Accepted);
        state.ResumeTiming();
    }
    FileViewer->hide();
    entry.buffer->data = nullptr;  // the mapping is this function's, not the buffer's
    munmap(bytes, size_t(huge_bytes));
}

void BM_PaintTextScreen(benchmark::State& state) { paint_screens(state, false); }
void BM_PaintHexScreen(benchmark::State& state) { paint_screens(state, true); }

}  // namespace

BENCHMARK(BM_OpenTextView)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_OpenHexView)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_OpenTextViewEmptyLines)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_OpenChangesDiff)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_OpenChangesHex)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_OpenHugeSparseText)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_PaintTextScreen)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PaintHexScreen)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    PercentForm = new TPercentForm;
    FileViewer = new TFileViewer;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete FileViewer;
    delete PercentForm;
    return 0;
}
