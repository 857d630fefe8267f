/*
 * Turns one rule and one file's facts into one outcome. evaluate first settles rules this version
 * does not run or the spec turns off, then evaluateEnabled picks the evaluation by which params
 * alternative the rule holds. The outcome builders shared by every evaluation are here too, along
 * with Context's page-count queries and the predicates readsPageText and readsFonts, which tell a
 * caller whether page text or fonts must be gathered before the context is built.
 */
#include "checking/RuleRunner.h"

#include "base/NumberText.h"
#include "base/UnicodeText.h"
#include "checking/RuleEvaluations.h"

#include <type_traits>
#include <utility>
#include <variant>

namespace pallowmere {

namespace RuleEvaluations {

// Every outcome is built here, so each one carries the id and severity of the rule that produced
// it.
RuleOutcome makeOutcome(const SpecRule& rule, RuleStatus status, std::vector<RuleEvidence> evidence,
                        std::optional<std::string> reason)
{
    return RuleOutcome{rule.id, rule.severity, status, std::move(evidence), std::move(reason)};
}

std::optional<RuleOutcome> missingDocumentOutcome(const SpecRule& rule, const RuleRunner::Context& context)
{
    if (context.document) {
        return std::nullopt;
    }
    // Only a document that needs a user password gets its own reason; any other missing document,
    // including one that could not be parsed or opened, reads as unreadable.
    std::string reason = context.encryption == PDFEncryptionState::userPasswordRequired
                             ? "Not executed: the file requires an open password."
                             : "Not executed: the file could not be read.";
    return makeOutcome(rule, RuleStatus::notExecuted, {}, std::move(reason));
}

RuleOutcome pageReadFailureOutcome(const SpecRule& rule, const RuleRunner::Context& context)
{
    return makeOutcome(rule, RuleStatus::undetermined, {}, RuleRunner::pageReadFailureReason(context));
}

RuleOutcome cancelledOutcome(const SpecRule& rule)
{
    return makeOutcome(rule, RuleStatus::notExecuted, {}, "Cancelled.");
}

} // namespace RuleEvaluations

namespace RuleRunner {

namespace {

RuleOutcome evaluateEnabled(const SpecRule& rule, const Context& context)
{
    namespace evaluations = RuleEvaluations;
    // The final branch's static_assert names the only two params types allowed to fall through, so
    // a new alternative in rule.params without its own branch stops the build.
    return std::visit(
        [&](const auto& params) -> RuleOutcome {
            using Params = std::decay_t<decltype(params)>;
            if constexpr (std::is_same_v<Params, FileSizeParams>) {
                return evaluations::fileSize(rule, params, context);
            } else if constexpr (std::is_same_v<Params, EncryptionParams>) {
                return evaluations::encryption(rule, context);
            } else if constexpr (std::is_same_v<Params, MetadataParams>) {
                return evaluateMetadata(rule, params.requireFields, params.forbidFields, context);
            } else if constexpr (std::is_same_v<Params, FileNameParams>) {
                return evaluations::fileName(rule, params, context);
            } else if constexpr (std::is_same_v<Params, PagesParams>) {
                return evaluations::pages(rule, params, context);
            } else if constexpr (std::is_same_v<Params, PageGeometryParams>) {
                return evaluations::pageGeometry(rule, params, context);
            } else if constexpr (std::is_same_v<Params, TextLayerParams>) {
                return evaluations::textLayer(rule, params, context);
            } else if constexpr (std::is_same_v<Params, FontsParams>) {
                return evaluations::fonts(rule, params, context);
            } else if constexpr (std::is_same_v<Params, AnnotationsParams>) {
                return evaluations::annotations(rule, params, context);
            } else {
                static_assert(std::is_same_v<Params, AveragePageSizeParams> ||
                              std::is_same_v<Params, PdfaParams>);
                return evaluations::makeOutcome(rule, RuleStatus::notExecuted, {},
                                                std::string(notSupportedReason));
            }
        },
        rule.params);
}

} // namespace

std::optional<int> Context::pageCount() const
{
    if (!document) {
        return std::nullopt;
    }
    return document->pageCount();
}

bool Context::hasPageReadFailure() const
{
    // For example, expected 10 and loaded 8 is a failure, and so is expected 0 with nothing
    // loaded. Without a document it is false, because missingDocumentOutcome has already ended
    // those rules.
    return document && (expectedPageCount == 0 || expectedPageCount != loadedPageCount);
}

RuleOutcome evaluate(const SpecRule& rule, const Context& context)
{
    // Support is tested before enabled, so an unsupported rule reports notExecuted even when the
    // spec turns it off.
    if (!isSupportedInThisVersion(rule.id)) {
        return RuleEvaluations::makeOutcome(rule, RuleStatus::notExecuted, {},
                                            std::string(notSupportedReason));
    }
    if (!rule.enabled) {
        return RuleEvaluations::makeOutcome(rule, RuleStatus::notApplicable, {},
                                            std::string(turnedOffReason));
    }
    return evaluateEnabled(rule, context);
}

bool readsPageText(const SpecRule& rule)
{
    if (!rule.enabled || !isSupportedInThisVersion(rule.id)) {
        return false;
    }
    // A required-embedding check that finds no font tells text from no text.
    return std::holds_alternative<TextLayerParams>(rule.params) || readsFonts(rule);
}

bool readsFonts(const SpecRule& rule)
{
    if (!rule.enabled || !isSupportedInThisVersion(rule.id)) {
        return false;
    }
    // get_if yields null for every other params alternative, so only a fonts rule that requires
    // embedding reads fonts.
    const auto* fonts = std::get_if<FontsParams>(&rule.params);
    return fonts != nullptr && fonts->requireEmbedded;
}

std::string pageReadFailureReason(const Context& context)
{
    // A document reporting zero pages gets its own sentence, since "0 of 0 pages" would say
    // nothing.
    if (context.expectedPageCount == 0) {
        return "Page read failure: the PDF reports zero pages, so this rule could not be checked.";
    }
    // Subtracted in 64 bits. With 12 expected and 9 loaded, the text reads "3 of 12 pages could
    // not be read".
    const std::int64_t missing =
        static_cast<std::int64_t>(context.expectedPageCount) - context.loadedPageCount;
    return "Page read failure: " + NumberText::integer(missing) + " of " +
           NumberText::integer(context.expectedPageCount) +
           " pages could not be read, so this rule could not be checked for every page.";
}

RuleStatus failingStatus(const SpecRule& rule)
{
    // Every severity other than blocking, including an unrated one, is downgraded to warning.
    return rule.severity == Severity::blocking ? RuleStatus::fail : RuleStatus::warning;
}

bool containsNonASCIIScalar(std::string_view character)
{
    // A precomposed "é" is true, and so is "e" followed by a combining accent, through its second
    // scalar. Plain "a" and an empty string are false.
    for (const char32_t scalar : UnicodeText::scalars(character)) {
        if (scalar > 127) {
            return true;
        }
    }
    return false;
}

} // namespace RuleRunner

} // namespace pallowmere
