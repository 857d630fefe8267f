#pragma once

#include "checking/CheckResults.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace pallowmere {

// The unbounded buffer between a batch (the producer) and the reader of its events. The producer never
// waits for the reader; once the reader has closed it, everything buffered or pushed later is dropped.
class CheckEventBuffer
{
public:
    // onEvent is called on the producer's thread after each event is buffered; it must not block on the
    // reader's thread.
    explicit CheckEventBuffer(std::function<void()> onEvent);

    // Buffers an event and announces it; dropped once the buffer is finished or closed.
    void push(CheckEvent event);
    // No event follows: the reader gets what is buffered, then none.
    void finish();
    // The reader ends the stream: buffered and later events are dropped, and once this returns onEvent
    // is neither running nor called again (unless close is called from inside onEvent).
    void close();

    // Waits for the next event; none once the stream is finished and drained, or closed.
    std::optional<CheckEvent> waitPop();
    // The next event if one is buffered.
    std::optional<CheckEvent> tryPop();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<CheckEvent> events_;
    bool finished_ = false;
    bool closed_ = false;

    std::mutex announceMutex_; // held while onEvent runs
    bool announcing_ = true;   // guarded by announceMutex_
    std::atomic<std::thread::id> announcingThread_{};
    std::function<void()> onEvent_;
};

} // namespace pallowmere
