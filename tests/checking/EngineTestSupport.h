#pragma once

#include "checking/CheckResults.h"
#include "checking/FileCheck.h"
#include "specs/Spec.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace pallowmere::testing {

inline Spec engineTestSpec()
{
    Spec spec;
    spec.id = "test-spec";
    spec.name = "Test Spec";
    spec.version = "2.1";
    spec.contentHash = std::string(64, 'a');
    return spec;
}

// Per-file work whose files finish when the test says so. A file named in `stubborn` ignores every stop
// request until released; every other file is gated until released or told to stop; `immediate` files
// finish at once.
class FakeWork
{
public:
    std::set<std::string> immediate;
    std::set<std::string> stubborn;

    FileCheckFunction function()
    {
        return [self = shared()](const std::filesystem::path& path, const Spec&, const StopCheck& stop) {
            return self->check(path, stop);
        };
    }

    void release(const std::string& name)
    {
        std::lock_guard lock(mutex_);
        released_.insert(name);
        changed_.notify_all();
    }

    void releaseAll()
    {
        std::lock_guard lock(mutex_);
        releaseAll_ = true;
        changed_.notify_all();
    }

    // Waits until this many files have started.
    void waitForStarts(std::size_t count)
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return started_.size() >= count; });
    }

    // Waits until the file's work has seen a stop request and given up.
    void waitForStop(const std::string& name)
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return stopped_.count(name) > 0; });
    }

    // In the order the work began, which for files started together is the order of their threads.
    std::vector<std::string> started() const
    {
        std::lock_guard lock(mutex_);
        return started_;
    }
    std::set<std::string> startedSet() const
    {
        std::lock_guard lock(mutex_);
        return {started_.begin(), started_.end()};
    }
    int maxLive() const
    {
        std::lock_guard lock(mutex_);
        return maxLive_;
    }
    std::set<std::string> stopped() const
    {
        std::lock_guard lock(mutex_);
        return stopped_;
    }

    static std::shared_ptr<FakeWork> create()
    {
        std::shared_ptr<FakeWork> work(new FakeWork);
        work->self_ = work;
        return work;
    }

private:
    FakeWork() = default;
    std::shared_ptr<FakeWork> shared() { return self_.lock(); }

    FileCheckResult check(const std::filesystem::path& path, const StopCheck& stop)
    {
        const std::string name = path.filename().string();
        std::unique_lock lock(mutex_);
        started_.push_back(name);
        maxLive_ = std::max(maxLive_, ++live_);
        changed_.notify_all();
        const bool ignoresStop = stubborn.count(name) > 0;
        bool stopped = false;
        while (!immediate.count(name) && !releaseAll_ && !released_.count(name)) {
            if (!ignoresStop && stop.stopRequested()) {
                stopped = true;
                break;
            }
            changed_.wait_for(lock, std::chrono::milliseconds(1));
        }
        if (stopped) {
            stopped_.insert(name);
        }
        --live_;
        changed_.notify_all();
        if (stopped) {
            return skippedResult(path);
        }
        FileCheckResult result;
        result.path = path;
        result.fileName = name;
        result.pageCount = 1;
        result.conclusion = FileConclusion::passesThisSpec;
        return result;
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> started_;
    std::set<std::string> released_;
    std::set<std::string> stopped_;
    bool releaseAll_ = false;
    int live_ = 0;
    int maxLive_ = 0;
    std::weak_ptr<FakeWork> self_;
};

} // namespace pallowmere::testing
