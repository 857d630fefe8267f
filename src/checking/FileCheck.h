#pragma once

#include "checking/CheckCancellation.h"
#include "checking/CheckResults.h"
#include "specs/Spec.h"

#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

namespace pallowmere {

// The per-file work of a batch: checks one file against a spec. It stops early, with the skipped
// result, once isCancelled (the batch) answers true or timedOut (the file's time-out) is set. It never
// throws. Tests of the engine inject fakes of this shape.
using FileCheckFunction = std::function<FileCheckResult(const std::filesystem::path& url, const Spec& spec,
                                                        const std::function<bool()>& isCancelled,
                                                        const CheckCancellation& timedOut)>;

// Gathers the file's facts (size, encryption, the document and every page, permissions), evaluates
// the spec's rules in the spec's order and concludes. Stops with the skipped result at the first stop
// point after isCancelled answers true or timedOut is set.
FileCheckResult checkFile(const std::filesystem::path& url, const Spec& spec,
                          const std::function<bool()>& isCancelled, const CheckCancellation& timedOut);

// Runs the work for one file on a thread of its own and waits for its result, or for the time-out
// after `timeout` seconds, whichever comes first; the other one's result is never seen. Returning on a
// time-out does not wait for the work: it stops at its next stop point and its thread is joined
// elsewhere, so isCancelled must stay callable after this returns.
FileCheckResult checkFileWithTimeout(const std::filesystem::path& url, const Spec& spec, double timeout,
                                     std::function<bool()> isCancelled,
                                     const FileCheckFunction& work = checkFile);

// The result of a file whose time-out fired: every enabled, supported rule undetermined.
FileCheckResult timeoutResult(const std::filesystem::path& url, const Spec& spec, double timeout);

// One outcome per rule, in the rules' order, for a file whose check did not finish.
std::vector<RuleOutcome> timeoutOutcomes(const std::vector<SpecRule>& rules, std::string_view message);

// The file's verdict; the first row that applies decides.
FileConclusion deriveConclusion(bool passwordRequired, bool unreadable, bool pageReadComplete,
                                const std::vector<RuleOutcome>& outcomes);

// A file that was not checked: only its URL and name.
FileCheckResult skippedResult(const std::filesystem::path& url);

// The URL's last path component; a trailing "/" does not count.
std::string lastPathComponent(const std::filesystem::path& url);

} // namespace pallowmere
