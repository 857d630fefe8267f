#pragma once

#include <QTimer>

#include <chrono>
#include <functional>

namespace pallowmere {

// One call made later on the main thread, at most one pending at a time. The model's deferred
// publication of results goes through it, so tests decide when "later" is.
class DeferredCall
{
public:
    virtual ~DeferredCall() = default;

    // Replaces a pending call.
    virtual void start(std::chrono::milliseconds delay, std::function<void()> call) = 0;
    // The pending call, if any, is never made.
    virtual void stop() = 0;
    virtual bool isPending() const = 0;
};

// A single-shot timer of the event loop. The call dies with its owner: nothing fires after that.
class TimerDeferredCall final : public DeferredCall
{
public:
    TimerDeferredCall();

    void start(std::chrono::milliseconds delay, std::function<void()> call) override;
    void stop() override;
    bool isPending() const override { return timer_.isActive(); }

private:
    QTimer timer_;
    std::function<void()> call_;
};

} // namespace pallowmere
