#include "checking/TimedFileCheck.h"

#include <cmath>
#include <mutex>
#include <utility>

namespace pallowmere {

namespace {

// Ten years: far beyond any real check, and small enough that adding it to the clock cannot overflow.
constexpr double longestTimeout = 10.0 * 365 * 24 * 3600;

// A time-out of 0 or below, or one that is not a number, fires at once and races the work.
TimedFileCheck::Clock::time_point deadlineAfter(double timeout)
{
    double seconds = std::isnan(timeout) || timeout < 0 ? 0 : timeout;
    if (seconds > longestTimeout) {
        seconds = longestTimeout;
    }
    return TimedFileCheck::Clock::now() + std::chrono::duration_cast<TimedFileCheck::Clock::duration>(
                                              std::chrono::duration<double>(seconds));
}

} // namespace

struct TimedFileCheck::State
{
    std::mutex mutex;
    bool claimed = false; // the work or the time-out has won the right to deliver
    bool workReturned = false;
    std::optional<FileCheckResult> workResult; // the work won and its result waits to be taken
    CheckCancellation timedOut;
};

TimedFileCheck::TimedFileCheck(std::filesystem::path url, std::shared_ptr<const Spec> spec, double timeout,
                               std::function<bool()> isCancelled, const FileCheckFunction& work,
                               std::function<void()> wake)
    : url_(std::move(url))
    , spec_(std::move(spec))
    , timeout_(timeout)
    , deadline_(deadlineAfter(timeout))
    , state_(std::make_shared<State>())
    , thread_([state = state_, url = url_, spec = spec_, isCancelled = std::move(isCancelled), work,
               wake = std::move(wake)] {
        FileCheckResult result = work(url, *spec, isCancelled, state->timedOut);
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
    state_->timedOut.cancel();
    return timeoutResult(url_, *spec_, timeout_);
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
