#include "Job_phase.h"

#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <thread>

namespace {
constexpr int follow_interval_ms = 10;
}

void RunEnginePhase(const std::function<void()>& call,
                    const std::function<bool(bool call_ended)>& follow) {
    std::atomic<bool> call_ended{false};
    QEventLoop loop;
    QTimer ticker;
    ticker.setInterval(follow_interval_ms);
    QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
        // Read before following, so a follower told "ended" sees the call's last writes.
        const bool ended = call_ended.load(std::memory_order_acquire);
        if (follow(ended) && ended) loop.quit();
    });

    std::thread worker([&] {
        call();
        call_ended.store(true, std::memory_order_release);
    });
    ticker.start();
    loop.exec();
    // Returns at once only when the application is quitting; the call must still end
    // before the data it works on may go.
    worker.join();
}
