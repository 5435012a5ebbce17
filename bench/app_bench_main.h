// The main() of the benchmarks that drive the program's windows: a headless application,
// the windows made in a scratch working folder (the settings file is created there, out
// of the user's way), the main window shown, then the benchmarks.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

#include <functional>

#include "Forms.h"
#include "Rp.h"

inline int RunWindowBenchmarks(int argc, char** argv, const std::function<void()>& prepare = {}) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir work;
    QDir::setCurrent(work.path());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, work.path());
    if (!CreateForms()) return 1;
    ReplacerForm->show();
    if (prepare) prepare();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DestroyForms();
    return 0;
}
