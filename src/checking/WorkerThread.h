#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <thread>

namespace pallowmere {

// A thread for one piece of work that its owner may stop waiting for (a timed-out or cancelled file
// check). Destroying it never blocks: a thread whose work has returned is joined at once, any other is
// handed to a process-wide collector that joins it on its own thread as soon as its work returns.
class WorkerThread
{
public:
    // Starts the work at once. The work must not throw.
    explicit WorkerThread(std::function<void()> work);
    ~WorkerThread();

    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;
    WorkerThread(WorkerThread&&) noexcept = default;
    WorkerThread& operator=(WorkerThread&&) = delete;

    // Threads handed to the collector that have not been joined yet.
    static std::size_t abandonedCount();
    // Blocks until every thread handed to the collector so far has been joined.
    static void waitForAbandoned();

private:
    struct State;

    std::shared_ptr<State> state_;
    std::thread thread_;
};

} // namespace pallowmere
