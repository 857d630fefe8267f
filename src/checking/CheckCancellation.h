#pragma once

#include <atomic>

namespace pallowmere {

// A flag that starts clear and, once set, stays set: the batch's cancellation and each file's time-out.
// Shared between the thread that sets it and the per-file work that polls it at every stop point, so
// reading it is a single lock-free load.
class CheckCancellation
{
public:
    void cancel() noexcept;
    bool isCancelled() const noexcept;

private:
    std::atomic<bool> cancelled_{false};
};

} // namespace pallowmere
