/*
 * Carries engine row reports from worker threads to the user-interface thread. The sink queues
 * each report under pending_guard_ and posts one Deliver per batch. Deliver waits out the rest of
 * the interval, and Flush swaps the queue out and emits it. The worker queues Ended, which joins
 * the thread, flushes the last batch and emits Finished.
 */
#include "Job_phase.h"

#include <QMetaObject>
#include <QTimer>

namespace {
constexpr qint64 delivery_interval_ms = 100;
}

TJobRunner::TJobRunner(scan_job& job, QObject* parent) : QObject(parent), job_(job) {
    // Runs on the engine's workers: it only queues the report and, for the first one since
    // the last delivery, asks the user-interface thread to deliver.
    job_.set_sink([this](const row_event& event) {
        const std::lock_guard<std::mutex> lock(pending_guard_);
        pending_.push_back(event);
        if (delivery_posted_) return;
        delivery_posted_ = true;
        // delivery_posted_ stays true until Flush clears it, so a burst of reports posts only one
        // Deliver.
        QMetaObject::invokeMethod(this, [this] { Deliver(); }, Qt::QueuedConnection);
    });
}

TJobRunner::~TJobRunner() {
    StopAndWait();
    job_.set_sink({});
}

void TJobRunner::Start(std::function<void()> work) {
    if (Running()) return;
    job_.clear_stop();
    since_delivery_.start();
    const int run = ++run_;
    worker_ = std::thread([this, run, work = std::move(work)] {
        work();
        QMetaObject::invokeMethod(this, [this, run] { Ended(run); }, Qt::QueuedConnection);
    });
}

void TJobRunner::Stop() { job_.request_stop(); }

void TJobRunner::StopAndWait() {
    if (!Running()) return;
    job_.request_stop();
    // After the join, worker_ is no longer joinable. Running then turns false, and this run's
    // queued Ended returns early.
    worker_.join();
    const std::lock_guard<std::mutex> lock(pending_guard_);
    pending_.clear();
    delivery_posted_ = false;
}

void TJobRunner::Deliver() {
    const qint64 waited = since_delivery_.elapsed();
    if (waited < delivery_interval_ms) {
        // Example: 40 ms after the last delivery, Flush is timed for 60 ms later.
        QTimer::singleShot(delivery_interval_ms - waited, this, [this] { Flush(); });
        return;
    }
    Flush();
}

void TJobRunner::Flush() {
    std::vector<row_event> batch;
    {
        const std::lock_guard<std::mutex> lock(pending_guard_);
        batch.swap(pending_);
        delivery_posted_ = false;
    }
    since_delivery_.restart();
    if (!batch.empty()) emit RowsDone(batch);
}

void TJobRunner::Ended(int run) {
    if (run != run_ || !Running()) return;  // StopAndWait has wound this run up already
    worker_.join();
    Flush();
    emit Finished(job_.stop_requested());
}
