// Opening a folder of 100,000 files: the walk on its worker thread, with the default
// filters (ignore files, version-control folders and binary files skipped), plus the
// listing into the main window, as the user's Open Folder runs them. Target: under 3 s.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "Forms.h"
#include "Rp.h"
#include "app_bench_main.h"

namespace {

constexpr int FolderCount = 100;
constexpr int FilesPerFolder = 1000;

// 100 folders of 1,000 small files each, made once for every run.
const QTemporaryDir& Tree() {
    static QTemporaryDir tree;
    static bool made = false;
    if (!made) {
        for (int folder = 0; folder < FolderCount; ++folder) {
            const std::string path =
                QFile::encodeName(tree.path()).toStdString() + "/folder" + std::to_string(folder);
            QDir().mkpath(QString::fromStdString(path));
            for (int file = 0; file < FilesPerFolder; ++file) {
                const std::string name = path + "/file" + std::to_string(file) + ".txt";
                const int fd = ::open(name.c_str(), O_CREAT | O_WRONLY, 0644);
                if (fd >= 0) {
                    (void)::write(fd, "x", 1);
                    ::close(fd);
                }
            }
        }
        made = true;
    }
    return tree;
}

void OpenFolderOf100kFiles(benchmark::State& state) {
    const std::string folder = QFile::encodeName(Tree().path()).toStdString();
    ReplacerForm->AskForFolder = [&] { return folder; };
    ReplacerForm->AskForFolderFilters = [](FolderFilters& filters) {
        filters = FolderFilters{};
        return true;
    };
    for (auto _ : state) {
        ReplacerForm->OpenFolderBtnClick();
        state.PauseTiming();
        if (ReplacerForm->FileCount != FolderCount * FilesPerFolder)
            state.SkipWithError("not every file was listed");
        QApplication::processEvents();  // the last repaint, outside the measurement
        state.ResumeTiming();
    }
    state.counters["rows"] = ReplacerForm->FileCount;
}
BENCHMARK(OpenFolderOf100kFiles)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return RunWindowBenchmarks(argc, argv, [] { Tree(); }); }
