// Runs an engine job's work on a worker thread while the window goes on. The engine tells
// each row it is done with to the job's sink; the runner hands those reports to the
// user-interface thread in batches (at most about every 100 ms) and says when the work
// has ended.
#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "Scan_job.h"

class TJobRunner : public QObject {
    Q_OBJECT
public:
    explicit TJobRunner(scan_job& job, QObject* parent = nullptr);
    // Stops the work and waits for the files in hand.
    ~TJobRunner() override;

    scan_job& Job() { return job_; }
    bool Running() const { return worker_.joinable(); }
    // Starts `work` (calls on the job) on a worker thread with the job's stop request
    // cleared; does nothing while a run is under way.
    void Start(std::function<void()> work);
    // Asks the engine to stop after the files in hand; Finished follows.
    void Stop();
    // Stops and waits until the work has ended (for a window that is closing). Reports
    // not yet delivered are dropped, and Finished is not emitted.
    void StopAndWait();

signals:
    void RowsDone(const std::vector<row_event>& events);
    // After the last RowsDone of a run; `cancelled` when a stop was asked for.
    void Finished(bool cancelled);

private:
    void Deliver();  // on the user-interface thread: the pending reports, unless too soon
    void Flush();
    void Ended(int run);

    scan_job& job_;
    std::thread worker_;
    std::mutex pending_guard_;
    std::vector<row_event> pending_;
    bool delivery_posted_ = false;  // a Deliver is queued or a Flush is timed
    int run_ = 0;                   // counts Start calls, so a late end of an old run is ignored
    QElapsedTimer since_delivery_;
};
