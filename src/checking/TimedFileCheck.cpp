#include "checking/TimedFileCheck.h"

#include <cmath>
#include <mutex>
#include <utility>

namespace pallowmere {

namespace {

// Ten years: far beyond any real check, and small enough that adding it to the clock cannot overflow.
constexpr std::chrono::duration<double> longestTimeout = std::chrono::hours(10 * 365 * 24);

// A time-out of 0 or below, or one that is not a number, fires at once and races the work.
TimedFileCheck::Clock::time_point deadlineAfter(std::chrono::duration<double> timeout)
{
    std::chrono::duration<double> bounded =
        std::isnan(timeout.count()) || timeout.count() < 0 ? std::chrono::duration<double>::zero() : timeout;
    if (bounded > longestTimeout) {
        bounded = longestTimeout;
    }
    return TimedFileCheck::Clock::now() +
           std::chrono::duration_cast<TimedFileCheck::Clock::duration>(bounded);
}

} // namespace

struct TimedFileCheck::State
{
    explicit State(StopCheck fileStop)
        : stop(std::move(fileStop))
    {}

    std::mutex mutex;
    bool claimed = false; // the work or the time-out has won the right to deliver
    bool workReturned = false;
    std::optional<FileCheckResult> workResult; // the work won and its result waits to be taken
    StopCheck stop;                            // the file's own, under the batch's
};

TimedFileCheck::TimedFileCheck(std::filesystem::path path, std::shared_ptr<const Spec> spec,
                               std::chrono::duration<double> timeout, const StopCheck& batchStop,
                               const FileCheckFunction& work, std::function<void()> wake)
    : path_(std::move(path))
    , spec_(std::move(spec))
    , timeout_(timeout)
    , deadline_(deadlineAfter(timeout))
    , state_(std::make_shared<State>(batchStop.child()))
    , thread_([state = state_, path = path_, spec = spec_, work, wake = std::move(wake)] {
        FileCheckResult result = work(path, *spec, state->stop);
        {
            std::lock_guard lock(state->mutex);
            if (!state->claimed) {
                state->claimed = true;
                state->workResult = std::move(result);
            }
            state->workReturned = true;
        }
        wake();
    })
{}

std::optional<FileCheckResult> TimedFileCheck::takeResult(Clock::time_point now)
{
    {
        std::lock_guard lock(state_->mutex);
        if (state_->workResult) {
            std::optional<FileCheckResult> result = std::move(state_->workResult);
            state_->workResult.reset();
            return result;
        }
        if (state_->claimed || now < deadline_) {
            return std::nullopt;
        }
        state_->claimed = true;
    }
    state_->stop.requestStop();
    return timeoutResult(path_, *spec_, timeout_);
}

void TimedFileCheck::abandon()
{
    std::lock_guard lock(state_->mutex);
    state_->claimed = true;
    state_->workResult.reset();
}

bool TimedFileCheck::isWorkRunning() const
{
    std::lock_guard lock(state_->mutex);
    return !state_->workReturned;
}

} // namespace pallowmere
