#include "checking/WorkerThread.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

namespace pallowmere {

struct WorkerThread::State
{
    bool finished = false; // guarded by the collector's mutex
};

namespace {

// Joins abandoned threads once their work has returned. It lives for the whole process and is never
// destroyed, so a worker that outlives main() can still report to it.
class Collector
{
public:
    static Collector& instance()
    {
        static Collector* const collector = new Collector;
        return *collector;
    }

    std::mutex mutex;
    std::condition_variable changed;

    // Called with mutex held.
    void adopt(std::thread thread, std::shared_ptr<void> state, const bool* finished)
    {
        entries_.push_back(Entry{std::move(thread), std::move(state), finished});
        if (!joiner_.joinable()) {
            joiner_ = std::thread([this] { joinLoop(); });
        }
        changed.notify_all();
    }

    std::size_t pendingCount()
    {
        std::lock_guard lock(mutex);
        return entries_.size() + joining_;
    }

    void waitUntilIdle()
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return entries_.empty() && joining_ == 0; });
    }

private:
    struct Entry
    {
        std::thread thread;
        std::shared_ptr<void> state; // keeps *finished alive
        const bool* finished;
    };

    Collector() = default;

    void joinLoop()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [this] {
                return std::any_of(entries_.begin(), entries_.end(),
                                   [](const Entry& e) { return *e.finished; });
            });
            std::vector<std::thread> done;
            for (auto it = entries_.begin(); it != entries_.end();) {
                if (*it->finished) {
                    done.push_back(std::move(it->thread));
                    it = entries_.erase(it);
                } else {
                    ++it;
                }
            }
            joining_ += done.size();
            lock.unlock();
            for (std::thread& thread : done) {
                thread.join();
            }
            lock.lock();
            joining_ -= done.size();
            changed.notify_all();
        }
    }

    std::vector<Entry> entries_;
    std::size_t joining_ = 0;
    std::thread joiner_; // never joined: the collector outlives every worker
};

} // namespace

WorkerThread::WorkerThread(std::function<void()> work)
    : state_(std::make_shared<State>())
{
    Collector& collector = Collector::instance(); // exists before any worker can report to it
    thread_ = std::thread([state = state_, work = std::move(work), &collector]() mutable {
        work();
        work = nullptr; // release what the work holds before the thread counts as finished
        {
            std::lock_guard lock(collector.mutex);
            state->finished = true;
        }
        collector.changed.notify_all();
    });
}

WorkerThread::~WorkerThread()
{
    if (!thread_.joinable()) {
        return;
    }
    Collector& collector = Collector::instance();
    std::unique_lock lock(collector.mutex);
    if (state_->finished) {
        lock.unlock();
        thread_.join();
        return;
    }
    collector.adopt(std::move(thread_), state_, &state_->finished);
}

std::size_t WorkerThread::abandonedCount()
{
    return Collector::instance().pendingCount();
}

void WorkerThread::waitForAbandoned()
{
    Collector::instance().waitUntilIdle();
}

} // namespace pallowmere
