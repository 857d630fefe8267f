/*
 * A queue that one producer fills and a reader drains, guarded by mutex_ and signalled through
 * changed_. A second mutex, announceMutex_, keeps onEvent and close apart, so close can switch
 * announcing off for good. finish lets the reader drain what is left, close drops everything, and
 * waitPop wakes on either.
 */
#include "checking/CheckEventBuffer.h"

#include <utility>

namespace pallowmere {

CheckEventBuffer::CheckEventBuffer(std::function<void()> onEvent)
    : onEvent_(std::move(onEvent))
{}

void CheckEventBuffer::push(CheckEvent event)
{
    {
        std::lock_guard lock(mutex_);
        if (finished_ || closed_) {
            return;
        }
        events_.push_back(std::move(event));
    }
    changed_.notify_all();
    if (!onEvent_) {
        return;
    }
    std::lock_guard lock(announceMutex_);
    if (announcing_) {
        // Recording the thread lets close, when onEvent calls it, skip taking announceMutex_,
        // which this thread already holds and which is not recursive.
        announcingThread_.store(std::this_thread::get_id());
        onEvent_();
        announcingThread_.store(std::thread::id{});
    }
}

void CheckEventBuffer::finish()
{
    {
        std::lock_guard lock(mutex_);
        finished_ = true;
    }
    changed_.notify_all();
}

void CheckEventBuffer::close()
{
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        events_.clear();
    }
    changed_.notify_all();
    if (announcingThread_.load() == std::this_thread::get_id()) {
        announcing_ = false; // called from inside onEvent, whose caller holds announceMutex_
        return;
    }
    std::lock_guard lock(announceMutex_);
    announcing_ = false;
}

std::optional<CheckEvent> CheckEventBuffer::waitPop()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return closed_ || finished_ || !events_.empty(); });
    // After finish the reader still drains buffered events; only an empty buffer ends the wait
    // with none.
    if (closed_ || events_.empty()) {
        return std::nullopt;
    }
    CheckEvent event = std::move(events_.front());
    events_.pop_front();
    return event;
}

std::optional<CheckEvent> CheckEventBuffer::tryPop()
{
    std::lock_guard lock(mutex_);
    if (closed_ || events_.empty()) {
        return std::nullopt;
    }
    CheckEvent event = std::move(events_.front());
    events_.pop_front();
    return event;
}

} // namespace pallowmere
