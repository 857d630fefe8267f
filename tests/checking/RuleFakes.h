#pragma once

// Fakes for rule tests: a document that answers from fields, and builders for rules and contexts.

#include "checking/RuleRunner.h"
#include "checking/pdf/PDFDocument.h"
#include "specs/SpecRule.h"

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace pallowmere {

// Readable failure messages for outcomes.
inline void PrintTo(RuleStatus status, std::ostream* out)
{
    *out << textOf(status);
}

inline void PrintTo(const RuleEvidence& evidence, std::ostream* out)
{
    *out << "kind " << static_cast<int>(evidence.kind) << " / "
         << (evidence.page ? std::to_string(*evidence.page) : "-") << " / " << evidence.field.value_or("-")
         << " / " << evidence.detail;
    if (evidence.fullDetail) {
        *out << " [" << *evidence.fullDetail << "]";
    }
}

inline void PrintTo(const RuleOutcome& outcome, std::ostream* out)
{
    *out << textOf(outcome.rule) << " " << (outcome.severity ? textOf(*outcome.severity) : "-") << " "
         << textOf(outcome.status) << " reason=" << outcome.reason.value_or("<none>") << " evidence={";
    for (const RuleEvidence& evidence : outcome.evidence) {
        *out << "\n  ";
        PrintTo(evidence, out);
    }
    *out << "}";
}

} // namespace pallowmere

namespace pallowmere::testing {

class FakePDFDocument : public PDFDocument
{
public:
    int reportedPageCount = 0;
    // Page objects the file really holds; none: as many as it reports.
    std::optional<int> pageObjects;
    // Annotation types by zero-based page index; indexes beyond the list, or none, cannot be obtained.
    std::vector<std::optional<PDFAnnotationTypes>> annotationsByPage;
    std::optional<PDFDocumentAttributes> info;
    std::vector<PDFFontUsage> fonts;
    // Runs inside scanFonts, e.g. to raise a cancellation while the scan is under way.
    std::function<void()> duringFontScan;

    mutable int annotationReads = 0;
    mutable int attributeReads = 0;
    mutable int fontScans = 0;

    int pageCount() const override { return reportedPageCount; }
    int obtainablePageCount() const override { return pageObjects.value_or(reportedPageCount); }
    std::unique_ptr<PDFPage> page(int) const override { return nullptr; }

    std::optional<PDFAnnotationTypes> annotationTypes(int index) const override
    {
        ++annotationReads;
        if (index < 0 || static_cast<std::size_t>(index) >= annotationsByPage.size()) {
            return std::nullopt;
        }
        return annotationsByPage[static_cast<std::size_t>(index)];
    }

    std::optional<PDFDocumentAttributes> attributes() const override
    {
        ++attributeReads;
        return info;
    }

    std::vector<PDFFontUsage> scanFonts(const StopCheck&) const override
    {
        ++fontScans;
        if (duringFontScan) {
            duringFontScan();
        }
        return fonts;
    }
};

inline SpecRule makeRule(RuleParams params, std::optional<Severity> severity = Severity::blocking,
                         bool enabled = true)
{
    SpecRule rule;
    rule.id = ruleID(params);
    rule.enabled = enabled;
    rule.severity = severity;
    rule.params = std::move(params);
    return rule;
}

inline PageFacts pageFacts(int number, double width = 612, double height = 792, int characters = 500,
                           bool image = false, int rotation = 0)
{
    return PageFacts{PDFPageMetrics{number, width, height, rotation}, characters, image};
}

// A readable, unencrypted file whose every reported page was read.
inline RuleRunner::Context contextWith(std::vector<PageFacts> pages,
                                       std::shared_ptr<FakePDFDocument> document = nullptr)
{
    if (!document) {
        document = std::make_shared<FakePDFDocument>();
        document->reportedPageCount = static_cast<int>(pages.size());
    }
    RuleRunner::Context context;
    context.path = "/tmp/brief.pdf";
    context.fileName = "brief.pdf";
    context.byteSize = 1000;
    context.encryption = PDFEncryptionState::notEncrypted;
    context.permissions = PDFPermissions{true, true};
    context.expectedPageCount = document->reportedPageCount;
    context.loadedPageCount = static_cast<int>(pages.size());
    context.pages = std::move(pages);
    context.document = std::move(document);
    return context;
}

// A file without a document, as when it needs an open password or cannot be parsed.
inline RuleRunner::Context contextWithoutDocument(PDFEncryptionState encryption)
{
    RuleRunner::Context context;
    context.path = "/tmp/locked.pdf";
    context.fileName = "locked.pdf";
    context.byteSize = 2048;
    context.encryption = encryption;
    return context;
}

inline RuleEvidence item(EvidenceKind kind, std::optional<int> page, std::optional<std::string> field,
                         std::string detail, std::optional<std::string> fullDetail = std::nullopt)
{
    return RuleEvidence{kind, page, std::move(field), std::move(detail), std::move(fullDetail)};
}

} // namespace pallowmere::testing
