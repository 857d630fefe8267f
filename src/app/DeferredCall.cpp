#include "app/DeferredCall.h"

#include <utility>

namespace pallowmere {

TimerDeferredCall::TimerDeferredCall()
{
    timer_.setSingleShot(true);
    // A coarse timer may fire several milliseconds late; the publication delay is short.
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        // Taken first: the call may start the next one.
        const auto call = std::exchange(call_, {});
        call();
    });
}

void TimerDeferredCall::start(std::chrono::milliseconds delay, std::function<void()> call)
{
    call_ = std::move(call);
    timer_.start(delay);
}

void TimerDeferredCall::stop()
{
    timer_.stop();
    call_ = {};
}

} // namespace pallowmere
