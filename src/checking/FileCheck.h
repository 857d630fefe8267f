#pragma once

#include "checking/CheckResults.h"
#include "checking/pdf/StopCheck.h"
#include "specs/Spec.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

namespace pallowmere {

// The per-file work of a batch: checks one file against a spec. It stops early, with the skipped
// result, once the stop check (the batch's cancellation or the file's time-out) asks it to. It never
// throws. Tests of the engine inject fakes of this shape.
using FileCheckFunction = std::function<FileCheckResult(const std::filesystem::path& path, const Spec& spec,
                                                        const StopCheck& stop)>;

// Gathers the file's facts (size, encryption, the document and every page, permissions), evaluates
// the spec's rules in the spec's order and concludes. Stops with the skipped result at the first stop
// point after the stop check asks it to.
FileCheckResult checkFile(const std::filesystem::path& path, const Spec& spec, const StopCheck& stop);

// The same check with the text of up to pageReaders pages of a large file extracted at once, on threads
// of this process; the result is the same for any number of readers.
FileCheckResult checkFileSplittingPages(const std::filesystem::path& path, const Spec& spec,
                                        const StopCheck& stop, int pageReaders);

// The result of a file whose time-out fired: every enabled, supported rule undetermined. The reason
// names the time-out in whole seconds.
FileCheckResult timeoutResult(const std::filesystem::path& path, const Spec& spec,
                              std::chrono::duration<double> timeout);

// The result of a file whose check failed part-way (out of memory, a crash in a PDF library): the file
// counts as one that could not be read, as when the check's own work fails.
FileCheckResult unreadableResult(const std::filesystem::path& path, const Spec& spec);

// The result of a file whose check did not finish: every enabled, supported rule undetermined with the
// message as its reason.
FileCheckResult undeterminedResult(const std::filesystem::path& path, const Spec& spec,
                                   std::string_view message);

// One outcome per rule, in the rules' order, for a file whose check did not finish.
std::vector<RuleOutcome> timeoutOutcomes(const std::vector<SpecRule>& rules, std::string_view message);

// The file's verdict; the first row that applies decides.
FileConclusion deriveConclusion(bool passwordRequired, bool unreadable, bool pageReadComplete,
                                const std::vector<RuleOutcome>& outcomes);

// A file that was not checked: only its path and name.
FileCheckResult skippedResult(const std::filesystem::path& path);

// The name a file is shown by: the path's last component, where a trailing "/" does not count.
std::string displayName(const std::filesystem::path& path);

} // namespace pallowmere
