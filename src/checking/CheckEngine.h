#pragma once

#include "checking/CheckEventStream.h"
#include "checking/FileCheck.h"
#include "specs/Spec.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pallowmere {

// Checks a list of PDF files against one spec, a bounded number at a time, each under its own time-out.
// An engine holds only constants and lives for one batch; a running batch does not depend on it.
class CheckEngine
{
public:
    static constexpr double defaultFileTimeout = 120.0;
    static constexpr int defaultConcurrencyLimit = 4;

    // Without a concurrency, the active processor count capped at 4; a given one is not capped. Either
    // way at least 1. The file time-out is in seconds.
    explicit CheckEngine(Spec spec, std::optional<int> concurrency = std::nullopt,
                         double fileTimeout = defaultFileTimeout);
    // The same with other per-file work in place of the real check (tests).
    CheckEngine(Spec spec, std::optional<int> concurrency, double fileTimeout, FileCheckFunction work);

    const Spec& spec() const { return *spec_; }
    int concurrency() const { return concurrency_; }
    double fileTimeout() const { return fileTimeout_; }

    // Starts a batch over the files (duplicates allowed; each is checked at its own index) and returns
    // its events at once. onEvent, when given, is called on the batch's thread after each event is
    // buffered, so a reader can be told without polling; it must not block on the reader's thread.
    std::unique_ptr<CheckEventStream> run(std::vector<std::filesystem::path> urls,
                                          std::function<void()> onEvent = {}) const;

    // The processors this process may run on, at least 1.
    static int activeProcessorCount();

private:
    std::shared_ptr<const Spec> spec_;
    int concurrency_;
    double fileTimeout_;
    FileCheckFunction work_;
};

} // namespace pallowmere
