#pragma once

// The single-rule evaluations behind RuleRunner::evaluate and what they share. Internal to the
// checking library; callers go through RuleRunner.

#include "checking/RuleRunner.h"
#include "specs/RuleParams.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace pallowmere::RuleEvaluations {

// The most evidence items a rule that walks pages or fonts keeps.
inline constexpr std::size_t evidenceCap = 20;

RuleOutcome makeOutcome(const SpecRule& rule, RuleStatus status, std::vector<RuleEvidence> evidence = {},
                        std::optional<std::string> reason = std::nullopt);

// The notExecuted outcome of a rule that needs a document when the context has none; none otherwise.
std::optional<RuleOutcome> missingDocumentOutcome(const SpecRule& rule, const RuleRunner::Context& context);

// undetermined, no evidence, the page-read failure reason.
RuleOutcome pageReadFailureOutcome(const SpecRule& rule, const RuleRunner::Context& context);

RuleOutcome cancelledOutcome(const SpecRule& rule);

RuleOutcome fileSize(const SpecRule& rule, const FileSizeParams& params, const RuleRunner::Context& context);
RuleOutcome encryption(const SpecRule& rule, const RuleRunner::Context& context);
RuleOutcome fileName(const SpecRule& rule, const FileNameParams& params, const RuleRunner::Context& context);
RuleOutcome pages(const SpecRule& rule, const PagesParams& params, const RuleRunner::Context& context);

RuleOutcome pageGeometry(const SpecRule& rule, const PageGeometryParams& params,
                         const RuleRunner::Context& context);
RuleOutcome textLayer(const SpecRule& rule, const TextLayerParams& params,
                      const RuleRunner::Context& context);
RuleOutcome fonts(const SpecRule& rule, const FontsParams& params, const RuleRunner::Context& context);
RuleOutcome annotations(const SpecRule& rule, const AnnotationsParams& params,
                        const RuleRunner::Context& context);

} // namespace pallowmere::RuleEvaluations
