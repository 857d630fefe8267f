#pragma once

#include "specs/SpecVocabulary.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace pallowmere {

// The status of one rule for one file.
enum class RuleStatus
{
    pass,
    fail,
    warning,
    undetermined,
    notExecuted,
    notApplicable
};

template <>
struct EnumTexts<RuleStatus>
{
    static constexpr std::array<std::pair<RuleStatus, std::string_view>, 6> table{{
        {RuleStatus::pass, "pass"},
        {RuleStatus::fail, "fail"},
        {RuleStatus::warning, "warning"},
        {RuleStatus::undetermined, "undetermined"},
        {RuleStatus::notExecuted, "notExecuted"},
        {RuleStatus::notApplicable, "notApplicable"},
    }};
};

// The verdict on one file.
enum class FileConclusion
{
    passesThisSpec,
    doesNotMatchThisSpec,
    couldNotBeDetermined,
    skipped
};

template <>
struct EnumTexts<FileConclusion>
{
    static constexpr std::array<std::pair<FileConclusion, std::string_view>, 4> table{{
        {FileConclusion::passesThisSpec, "passesThisSpec"},
        {FileConclusion::doesNotMatchThisSpec, "doesNotMatchThisSpec"},
        {FileConclusion::couldNotBeDetermined, "couldNotBeDetermined"},
        {FileConclusion::skipped, "skipped"},
    }};
};

// "Passes this spec", "Does not match this spec", "Could not be determined", "Skipped".
std::string_view label(FileConclusion conclusion);

// What one piece of evidence points at.
enum class EvidenceKind
{
    page,
    field,
    characterIndex,
    byteSize,
    pageGeometry
};

template <>
struct EnumTexts<EvidenceKind>
{
    static constexpr std::array<std::pair<EvidenceKind, std::string_view>, 5> table{{
        {EvidenceKind::page, "page"},
        {EvidenceKind::field, "field"},
        {EvidenceKind::characterIndex, "characterIndex"},
        {EvidenceKind::byteSize, "byteSize"},
        {EvidenceKind::pageGeometry, "pageGeometry"},
    }};
};

struct RuleEvidence
{
    EvidenceKind kind = EvidenceKind::page;
    std::optional<int> page; // 1-based
    std::optional<std::string> field;
    // Always safe to show: a quoted metadata value that the spec forbids is masked here.
    std::string detail;
    // The unmasked text, present only where detail masks a value. Shown only on request and
    // never written into anything that leaves the application.
    std::optional<std::string> fullDetail;

    bool operator==(const RuleEvidence&) const = default;
};

struct RuleOutcome
{
    RuleID rule = RuleID::fileSize;
    std::optional<Severity> severity;
    RuleStatus status = RuleStatus::notExecuted;
    std::vector<RuleEvidence> evidence;
    std::optional<std::string> reason;

    bool operator==(const RuleOutcome&) const = default;
};

struct PageReadFailure
{
    int expectedPages = 0;
    int loadedPages = 0;

    // "Page read failure: the PDF reports zero pages." or
    // "Page read failure: <missing> of <expected> pages could not be read."
    std::string message() const;

    bool operator==(const PageReadFailure&) const = default;
};

struct FileCheckResult
{
    std::filesystem::path path; // identity of the result
    std::string fileName;
    std::optional<std::int64_t> byteSize;
    std::optional<int> pageCount;
    FileConclusion conclusion = FileConclusion::skipped;
    std::vector<RuleOutcome> outcomes; // spec rule order; empty for a skipped file
    std::optional<PageReadFailure> pageReadFailure;

    // Short codes ("R01" … "R11") of the outcomes with status fail, in outcome order.
    std::vector<std::string> failedRuleCodes() const;
    // The first outcome for the rule, if any.
    std::optional<RuleOutcome> outcome(RuleID rule) const;
    // The same without a copy, for callers that only look: a rule's evidence may list every page.
    const RuleOutcome* findOutcome(RuleID rule) const;
    // A copy whose evidence lists keep at most their first `kept` items each: cheap to copy and compare
    // where a list of every page of a large file is not shown whole.
    FileCheckResult withEvidenceCut(std::size_t kept) const;

    bool operator==(const FileCheckResult&) const = default;
};

struct BatchResult
{
    std::string specID;
    std::string specName;
    std::string specVersion;
    std::string contentHash;
    std::vector<FileCheckResult> files; // input order
    std::chrono::system_clock::time_point startedAt;
    std::chrono::duration<double> duration{};

    int passedCount() const;
    int failedCount() const;
    int undeterminedCount() const;
    int skippedCount() const;
    // Sums over the files that have the value; files without it are left out.
    std::int64_t totalPages() const;
    std::int64_t totalBytes() const;

    bool operator==(const BatchResult&) const = default;
};

// One event of a batch run: started first, fileFinished per file in completion order, finished last.
struct CheckEvent
{
    struct Started
    {
        int total = 0;
    };
    struct FileFinished
    {
        FileCheckResult result;
    };
    struct Finished
    {
        BatchResult batch;
    };

    std::variant<Started, FileFinished, Finished> payload;

    static CheckEvent started(int total) { return CheckEvent{Started{total}}; }
    static CheckEvent fileFinished(FileCheckResult result)
    {
        return CheckEvent{FileFinished{std::move(result)}};
    }
    static CheckEvent finished(BatchResult batch) { return CheckEvent{Finished{std::move(batch)}}; }
};

} // namespace pallowmere
