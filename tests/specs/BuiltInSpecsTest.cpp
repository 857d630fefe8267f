/*
 * Checks that SpecLoader::loadBuiltInSpecs yields the two embedded specs in a fixed order, each
 * with the expected origin summary, not-checked items and parameters, and each equal to a fresh
 * parse of its embedded resource. The second test installs a replacement resource lookup through
 * ScopedResourceLookup and records which names are requested. That shows that a missing or
 * unparseable resource throws SpecValidationError before any later spec is requested, and that the
 * real resources return once the scope ends.
 */
#include "specs/BuiltInSpecs.h"

#include "specs/SpecLoader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pallowmere {
namespace {

TEST(BuiltInSpecs, BothLoadInOrderWithTheirSummaries)
{
    const std::vector<Spec> specs = SpecLoader::loadBuiltInSpecs();
    ASSERT_EQ(specs.size(), 2u);

    const Spec& cacd = specs[0];
    EXPECT_EQ(cacd.id, "us-cacd-efiling");
    EXPECT_EQ(cacd.source.verifiedBy, SourceVerification::officialDocument);
    EXPECT_EQ(cacd.ruleOriginSummary(), "2 court-published \u00B7 6 baseline \u00B7 3 not run in this spec");
    EXPECT_EQ(cacd.notCheckedItems().size(), 9u);
    // Parameters are compared as a whole RuleParams value, so the variant's active type must be
    // FileSizeParams as well as the byte count matching.
    EXPECT_EQ(cacd.rule(RuleID::fileSize)->params, RuleParams(FileSizeParams{35'000'000}));

    const Spec& baseline = specs[1];
    EXPECT_EQ(baseline.id, "baseline-generic");
    EXPECT_EQ(baseline.source.verifiedBy, SourceVerification::none);
    EXPECT_EQ(baseline.ruleOriginSummary(), "8 baseline \u00B7 3 not run in this spec");
    EXPECT_EQ(baseline.notCheckedItems().size(), 8u);

    for (const Spec& spec : specs) {
        EXPECT_FALSE(spec.isUserProvided);
        // The loaded spec must equal what parse alone produces from the same bytes. The
        // dereference assumes the embedded resource exists for every loaded id.
        EXPECT_EQ(SpecLoader::parse(*BuiltInSpecs::embeddedResource(spec.id)), spec);
    }
}

TEST(BuiltInSpecs, AMissingOrBrokenResourceStopsTheLoading)
{
    std::vector<std::string> asked;
    // Copies the built-in bytes into an owned string, the form the replacement lookup returns; the
    // lookup below falls back to it for every name except baseline-generic.
    const auto embedded = [](std::string_view name) -> std::optional<std::string> {
        if (const auto bytes = BuiltInSpecs::embeddedResource(name)) {
            return std::string(*bytes);
        }
        return std::nullopt;
    };
    {
        const BuiltInSpecs::ScopedResourceLookup missingSecond([&](std::string_view name) {
            asked.emplace_back(name);
            // The first spec still loads, so the order recorded in asked proves the loader reached
            // the second name before failing.
            return name == "baseline-generic" ? std::nullopt : embedded(name);
        });
        try {
            SpecLoader::loadBuiltInSpecs();
            ADD_FAILURE() << "a missing resource was not reported";
        } catch (const SpecValidationError& error) {
            EXPECT_EQ(error.code(), SpecErrorCode::importFieldInvalid);
            // An empty field path marks an error about the whole resource rather than about a
            // field inside it.
            EXPECT_EQ(error.fieldPath(), "");
            EXPECT_EQ(error.message(), "Built-in spec baseline-generic.json is missing from this build.");
        }
        EXPECT_EQ(asked, (std::vector<std::string>{"us-cacd-efiling", "baseline-generic"}));
    }

    asked.clear();
    {
        const BuiltInSpecs::ScopedResourceLookup brokenFirst([&](std::string_view name) {
            asked.emplace_back(name);
            // Every name gets a document holding only schemaVersion. The first spec fails at
            // "source", so asked ends up holding just one name: loading stops at the first
            // failure.
            return std::optional<std::string>("{\"schemaVersion\": 2}");
        });
        try {
            SpecLoader::loadBuiltInSpecs();
            ADD_FAILURE() << "a broken resource was not reported";
        } catch (const SpecValidationError& error) {
            EXPECT_EQ(error.fieldPath(), "source");
        }
        EXPECT_EQ(asked, std::vector<std::string>{"us-cacd-efiling"});
    }

    // With the replacement gone, the embedded documents are back.
    EXPECT_EQ(SpecLoader::loadBuiltInSpecs().size(), 2u);
}

} // namespace
} // namespace pallowmere
