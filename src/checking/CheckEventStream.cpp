/*
 * Wraps one batch's buffer and the thread running it. Reads forward to the buffer, and cancel runs
 * the termination callback before closing the buffer; the destructor then waits for or detaches
 * the batch thread.
 */
#include "checking/CheckEventStream.h"

#include "checking/CheckEventBuffer.h"

#include <utility>

namespace pallowmere {

CheckEventStream::CheckEventStream(std::shared_ptr<CheckEventBuffer> buffer,
                                   std::function<void()> onTermination, std::function<void()> batch)
    : buffer_(std::move(buffer))
    , onTermination_(std::move(onTermination))
    , batchThread_(std::move(batch))
{}

CheckEventStream::~CheckEventStream()
{
    cancel();
    // Joining from the thread itself would throw, hence the detach.
    if (batchThread_.get_id() == std::this_thread::get_id()) {
        batchThread_.detach(); // destroyed from its own ready callback; it ends on its own
    } else {
        batchThread_.join();
    }
}

std::optional<CheckEvent> CheckEventStream::next()
{
    return buffer_->waitPop();
}

std::optional<CheckEvent> CheckEventStream::tryNext()
{
    return buffer_->tryPop();
}

void CheckEventStream::cancel()
{
    onTermination_();
    buffer_->close();
}

} // namespace pallowmere
