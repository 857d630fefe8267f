#pragma once

#include <atomic>
#include <functional>
#include <memory>

namespace pallowmere {

/// Tells the work on a file when to stop. The batch's cancellation is one; each file's is made under
/// it and also stops at the file's time-out, so the work polls a single check at every stop point.
/// Copies share their state; a poll is one or two atomic loads.
class StopCheck
{
public:
    /// Stops once requested.
    StopCheck();
    /// Stops once requested or once `poll` answers true (tests script and count the polls with it).
    explicit StopCheck(std::function<bool()> poll);

    /// A check that stops once requested or once this one stops.
    StopCheck child() const;

    void requestStop() const noexcept;
    /// Asks this check's parent first, then this check.
    bool stopRequested() const;

private:
    struct State
    {
        std::atomic<bool> requested{false};
        std::shared_ptr<const State> parent;
        std::function<bool()> poll;

        bool stopRequested() const;
    };

    explicit StopCheck(std::shared_ptr<State> state);

    std::shared_ptr<State> state_;
};

} // namespace pallowmere
