/*
 * Stop checks whose copies share one state, so a stop requested through any copy is seen by all of
 * them. A child's state points at its parent's, so stopping the parent stops every child, but
 * stopping a child leaves the parent running.
 */
#include "checking/pdf/StopCheck.h"

#include <utility>

namespace pallowmere {

bool StopCheck::State::stopRequested() const
{
    // Short-circuits in this order, so `poll` runs only while no ancestor and no request has
    // stopped; the acquire load pairs with requestStop's release store.
    return (parent && parent->stopRequested()) || requested.load(std::memory_order_acquire) ||
           (poll && poll());
}

StopCheck::StopCheck()
    : state_(std::make_shared<State>())
{}

StopCheck::StopCheck(std::function<bool()> poll)
    : StopCheck()
{
    state_->poll = std::move(poll);
}

StopCheck::StopCheck(std::shared_ptr<State> state)
    : state_(std::move(state))
{}

StopCheck StopCheck::child() const
{
    auto state = std::make_shared<State>();
    // The child keeps its parent's state alive for as long as it exists.
    state->parent = state_;
    return StopCheck(std::move(state));
}

void StopCheck::requestStop() const noexcept
{
    state_->requested.store(true, std::memory_order_release);
}

bool StopCheck::stopRequested() const
{
    return state_->stopRequested();
}

} // namespace pallowmere
