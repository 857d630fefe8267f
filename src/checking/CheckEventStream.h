#pragma once

#include "checking/CheckResults.h"

#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace pallowmere {

class CheckEventBuffer;

// The events of one batch, as CheckEngine::run returns them: started first, then one fileFinished per
// file in completion order, then finished, after which next() gives none. Ending the stream (cancel()
// or destroying it) cancels the batch: its workers are killed, never waited for. Destroying it waits for
// the batch's thread, which ends as soon as it has killed them.
class CheckEventStream
{
public:
    ~CheckEventStream();

    CheckEventStream(const CheckEventStream&) = delete;
    CheckEventStream& operator=(const CheckEventStream&) = delete;

    // Waits for the next event; none after finished, or once the stream was cancelled.
    std::optional<CheckEvent> next();
    // The next event if one is waiting; never blocks.
    std::optional<CheckEvent> tryNext();
    // Ends the stream: the batch starts no further file, events not yet read are dropped, and the
    // ready callback given to run() is not running and will not be called once this returns.
    void cancel();

private:
    friend class CheckEngine;

    CheckEventStream(std::shared_ptr<CheckEventBuffer> buffer, std::function<void()> onTermination,
                     std::function<void()> batch);

    std::shared_ptr<CheckEventBuffer> buffer_;
    std::function<void()> onTermination_;
    std::thread batchThread_;
};

} // namespace pallowmere
