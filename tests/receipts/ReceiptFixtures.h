/*
 * Builds shared inputs for the receipt tests: a pinned ICU default time zone, a fixed instant, a
 * spec with one rule per RuleID, and batches of file results whose conclusions and R03 outcomes
 * are chosen by count. sampleBatch builds each FileCheckResult through fileResult and outcome, and
 * copies sampleSpec's content hash so batch and spec agree. The default zone is process-wide ICU
 * state that later tests inherit, so any test that depends on local dates must call useTimeZone
 * before it formats anything.
 */
#pragma once

#include "checking/CheckResults.h"
#include "specs/Spec.h"

#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <chrono>
#include <string>

namespace pallowmere::testing {

// Pins ICU's current time zone so that local dates are known.
inline void useTimeZone(const char* id)
{
    // adoptDefault takes ownership of the zone created here, so nothing deletes it afterwards.
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(id)));
}

// 2025-03-14 09:05:30 UTC.
inline std::chrono::system_clock::time_point sampleTime()
{
    // Seconds since the Unix epoch; a fixed instant lets tests expect exact local dates and times.
    return std::chrono::system_clock::time_point(std::chrono::seconds(1741943130));
}

inline Spec sampleSpec()
{
    Spec spec;
    spec.id = "us-cacd-efiling";
    spec.name = "US District Court, Central District of California \u2014 CM/ECF";
    spec.issuer = "United States District Court for the Central District of California";
    spec.version = "2025.1";
    spec.contentHash = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
    spec.source.description = "Technical requirements for documents filed electronically.";
    spec.source.document = "CM/ECF User Manual";
    spec.source.section = "Section 2.3 PDF requirements";
    spec.source.url = "https://www.cacd.uscourts.gov/e-filing";
    spec.source.checkedAt = "2025-01-10";
    spec.source.verifiedBy = SourceVerification::officialDocument;
    // One rule per RuleID case, enabled only when this version supports it and all court-origin,
    // so per-origin counts start from a known state.
    for (const RuleID id : allCases<RuleID>()) {
        SpecRule rule;
        rule.id = id;
        rule.enabled = isSupportedInThisVersion(id);
        rule.origin = RuleOrigin::court;
        spec.rules.push_back(rule);
    }
    return spec;
}

// Every file gets the same size and page count, so totals are multiples of these: three files with
// one page count reset total 24 pages. The path sits under a batch folder while fileName stays
// bare.
inline FileCheckResult fileResult(const std::string& name, FileConclusion conclusion,
                                  std::vector<RuleOutcome> outcomes = {})
{
    FileCheckResult file;
    file.path = "/tmp/batch/" + name;
    file.fileName = name;
    file.byteSize = 245'000;
    file.pageCount = 12;
    file.conclusion = conclusion;
    file.outcomes = std::move(outcomes);
    return file;
}

// Sets only rule and status; every other field keeps its default.
inline RuleOutcome outcome(RuleID rule, RuleStatus status)
{
    RuleOutcome result;
    result.rule = rule;
    result.status = status;
    return result;
}

// A batch of `total` files of which the first `notPassing` fail R03.
inline BatchResult sampleBatch(int total, int notPassing)
{
    BatchResult batch;
    batch.specID = "us-cacd-efiling";
    batch.specName = "US District Court";
    batch.specVersion = "2025.1";
    // sampleSpec is called only to copy its hash, so the batch matches the spec that tests draw
    // with.
    batch.contentHash = sampleSpec().contentHash;
    batch.startedAt = sampleTime() - std::chrono::minutes(2);
    for (int index = 0; index < total; ++index) {
        const std::string name = "file-" + std::to_string(index + 1) + ".pdf";
        // Failing files come first: with total 5 and notPassing 2, file-1 and file-2 fail and
        // file-3 to file-5 pass. A notPassing at or above total makes every file fail.
        if (index < notPassing) {
            batch.files.push_back(fileResult(name, FileConclusion::doesNotMatchThisSpec,
                                             {outcome(RuleID::pageGeometry, RuleStatus::fail)}));
        } else {
            batch.files.push_back(fileResult(name, FileConclusion::passesThisSpec,
                                             {outcome(RuleID::pageGeometry, RuleStatus::pass)}));
        }
    }
    return batch;
}

} // namespace pallowmere::testing
