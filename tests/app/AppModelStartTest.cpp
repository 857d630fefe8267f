/*
 * Tests what an AppModel does as it is made: which specs it loads from the built-in specs and the
 * saved store, which one it selects, what load error it shows, and how it starts and follows its
 * update checker. Each test builds the model's dependencies through AppModelFixture, so the spec
 * store, checker and engine are fakes whose counters the test reads afterwards. Built-in loading
 * is redirected with BuiltInSpecs::ScopedResourceLookup, which is declared before the model is
 * made so that start-up sees it. The update-check tests drive the Qt event loop by hand, because
 * the model's launch check only begins once events are processed.
 */
#include "../updates/FakeFeedTransport.h"
#include "AppModelTestSupport.h"
#include "specs/BuiltInSpecs.h"
#include "specs/SpecValidationError.h"
#include "updates/UpdateChecker.h"

#include <QSignalSpy>

namespace pallowmere {
namespace {

// Keeps the specs' order, so comparing against an expected vector also checks the order in which
// they were loaded.
std::vector<std::string> idsOf(const std::vector<Spec>& specs)
{
    std::vector<std::string> ids;
    for (const Spec& spec : specs) {
        ids.push_back(spec.id);
    }
    return ids;
}

// The alert text of the error that the lookup's built-in documents cause.
std::string builtInLoadError()
{
    // Runs the same built-in load the model runs, under whatever resource lookup is in force, so
    // the expected message follows the lookup the test set rather than a copied string.
    try {
        SpecLoader::loadBuiltInSpecs();
    } catch (const SpecValidationError& error) {
        return error.userMessage();
    }
    // Reached only when loading did not throw, so the test's lookup did not break the built-ins;
    // the empty result then cannot match the model's message.
    ADD_FAILURE() << "the built-in specs loaded";
    return {};
}

TEST(AppModelStart, BuiltInAndSavedSpecsLoadAndTheFirstIsSelected)
{
    AppModelFixture fixture;
    fixture.specStore->saved = {userSpecDocument("user-spec")};
    const auto model = fixture.makeModel();

    // Built-ins come first in loader order and saved specs follow them; the selection is the first
    // spec of the combined list.
    std::vector<std::string> expected;
    for (const Spec& spec : SpecLoader::loadBuiltInSpecs()) {
        expected.push_back(spec.id);
    }
    expected.push_back("user-spec");
    EXPECT_EQ(idsOf(model->specs()), expected);
    EXPECT_EQ(model->selectedSpecID(), expected.front());
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    // The model made exactly one spec store through makeSpecStore.
    EXPECT_EQ(fixture.specStore->storesMade, 1);

    // A fresh model has no files, results or run, so running a check is not allowed yet.
    EXPECT_EQ(model->progressText(), "");
    EXPECT_EQ(model->currentFileName(), "");
    EXPECT_TRUE(model->files().empty());
    EXPECT_TRUE(model->results().empty());
    EXPECT_FALSE(model->summary().has_value());
    EXPECT_FALSE(model->isRunning());
    EXPECT_FALSE(model->includeSubfolders());
    EXPECT_FALSE(model->canRunCheck());
}

TEST(AppModelStart, BrokenBuiltInSpecsLeaveTheSavedSpecsAndShowTheLoadError)
{
    AppModelFixture fixture;
    fixture.specStore->saved = {userSpecDocument("first-user-spec"), userSpecDocument("second-user-spec")};
    // Every resource read returns a document that has only a schema version, so the built-in load
    // fails on the missing source field while the saved specs still load.
    const BuiltInSpecs::ScopedResourceLookup broken(
        [](std::string_view) { return std::optional<std::string>("{\"schemaVersion\": 2}"); });
    const auto model = fixture.makeModel();

    EXPECT_EQ(idsOf(model->specs()), (std::vector<std::string>{"first-user-spec", "second-user-spec"}));
    // With no built-in specs, the selection falls to the first saved spec.
    EXPECT_EQ(model->selectedSpecID(), "first-user-spec");
    EXPECT_EQ(model->errorMessage(), QString::fromStdString(builtInLoadError()));
    // The alert's sentence, not the error's bare "path: message".
    EXPECT_EQ(model->errorMessage(), "This spec has an invalid value at source: This field is required.");
}

TEST(AppModelStart, NothingToLoadLeavesNoSelection)
{
    AppModelFixture fixture;
    // A lookup that finds no resource also fails the built-in load; with nothing saved either, the
    // list is empty and nothing is selected.
    const BuiltInSpecs::ScopedResourceLookup missing([](std::string_view) { return std::nullopt; });
    const auto model = fixture.makeModel();

    EXPECT_TRUE(model->specs().empty());
    EXPECT_EQ(model->selectedSpecID(), std::nullopt);
    EXPECT_EQ(model->errorMessage(), QString::fromStdString(builtInLoadError()));
}

TEST(AppModelStart, OnlyTheFirstLoadWarningIsShown)
{
    AppModelFixture fixture;
    // Two documents cannot be used: the first is no spec, the last repeats an id.
    fixture.specStore->saved = {JSONValue::object({}), userSpecDocument("twice"), userSpecDocument("twice")};
    SpecLibrary library(SpecLoader::loadBuiltInSpecs(), std::make_unique<MemorySpecStore>(fixture.specStore));
    // The library gives one warning for each of the two unusable documents, in document order: the
    // empty object first, then the repeated id.
    ASSERT_EQ(library.loadWarnings().size(), 2U);
    const auto model = fixture.makeModel();

    // Of those warnings, the model shows only the first as its error message.
    EXPECT_EQ(model->errorMessage(), QString::fromStdString(library.loadWarnings().front()));
}

TEST(AppModelStart, AGivenLibraryIsUsedAsItIs)
{
    AppModelFixture fixture;
    auto store = std::make_shared<MemorySpecStore::State>();
    store->saved = {userSpecDocument("given")};
    // Start-up would meet this error if it loaded the built-in specs itself.
    const BuiltInSpecs::ScopedResourceLookup broken([](std::string_view) { return std::nullopt; });
    auto dependencies = fixture.dependencies();
    // A library given in the dependencies replaces loading at start-up: the broken lookup above is
    // never reached and makeSpecStore is never called, so storesMade stays 0.
    dependencies.specLibrary =
        std::make_unique<SpecLibrary>(std::vector<Spec>{}, std::make_unique<MemorySpecStore>(store));
    const AppModel model(std::move(dependencies));

    EXPECT_EQ(idsOf(model.specs()), std::vector<std::string>{"given"});
    EXPECT_EQ(model.errorMessage(), std::nullopt);
    EXPECT_EQ(fixture.specStore->storesMade, 0);
}

TEST(AppModelStart, OneAutomaticUpdateCheckStartsOnceTheEventLoopRuns)
{
    AppModelFixture fixture;
    const auto model = fixture.makeModel();
    EXPECT_EQ(fixture.checker->automaticChecks, 0);

    // The automatic check waits for the event loop; a second pass starts no further check, and no
    // manual check is counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(fixture.checker->automaticChecks, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(fixture.checker->automaticChecks, 1);
    EXPECT_EQ(fixture.checker->manualChecks, 0);
}

TEST(AppModelStart, AModelGoneBeforeTheEventLoopStartsNoCheck)
{
    AppModelFixture fixture;
    // Destroying the model before any events are processed means the launch check never starts.
    fixture.makeModel().reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(fixture.checker->automaticChecks, 0);
}

// The launch check holds its checker, not the model: a model released while the feed is on its way
// still gets the result stored, and the checker goes once the check has ended.
TEST(AppModelStart, TheLaunchCheckKeepsItsCheckerUntilItEndsAndStoresTheResult)
{
    AppModelFixture fixture;
    auto defaults = std::make_shared<MemoryDefaultsStore>();
    auto transport = std::make_unique<FakeFeedTransport>();
    FakeFeedTransport& feed = *transport;
    // A real UpdateChecker over a fake transport, so the test can finish the feed fetch by hand
    // after the model is gone.
    auto checker = std::make_shared<UpdateChecker>(
        UpdatePreferences(defaults), QStringLiteral("1.0.0"), std::move(transport),
        FeedEndpoint{QUrl(QStringLiteral("https://pallowmere.test/pallowmere.json")),
                     QStringLiteral("pallowmere.test")});
    // The weak pointer shows when the checker is destroyed without keeping it alive.
    const std::weak_ptr<UpdateChecker> watched = checker;
    auto dependencies = fixture.dependencies();
    dependencies.updateChecker = std::move(checker);
    auto model = std::make_unique<AppModel>(std::move(dependencies));

    QCoreApplication::processEvents();
    ASSERT_EQ(feed.pending.size(), 1U);
    // The model is released while the fetch is pending; the checker must outlive it because the
    // check holds the checker.
    model.reset();
    ASSERT_FALSE(watched.expired());

    // Completes request 0 with an HTTP 200 feed naming version 2.0.0; the checker then records
    // that version as the last successful check in the shared defaults.
    feed.complete(
        0, FeedFetchResult{FeedResponse{200, QUrl(QStringLiteral("https://pallowmere.test/pallowmere.json")),
                                        R"({"version":"2.0.0","build":2,)"
                                        R"("downloadUrl":"https://pallowmere.test/p.deb"})"},
                           {}});
    EXPECT_EQ(UpdatePreferences(defaults).lastSuccessfulCheck()->version, QStringLiteral("2.0.0"));
    // The checker is only released once the posted deferred deletions are delivered.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.expired());
}

TEST(AppModelStart, WithoutAGivenCheckerTheModelMakesOne)
{
    AppModelFixture fixture;
    auto dependencies = fixture.dependencies();
    // With no checker given, the model builds its own, which has not checked yet.
    dependencies.updateChecker = nullptr;
    const AppModel model(std::move(dependencies));

    EXPECT_TRUE(model.hasUpdateChecker());
    EXPECT_EQ(model.updateStatusText(), "Not checked");
}

TEST(AppModelStart, EveryCheckerChangeIsAChangeOfTheModel)
{
    AppModelFixture fixture;
    const auto model = fixture.makeModel();
    QSignalSpy updateState(model.get(), &AppModel::updateStateChanged);
    QSignalSpy changed(model.get(), &AppModel::changed);
    QSignalSpy specs(model.get(), &AppModel::specsChanged);

    // Each change signal from the checker is relayed as one updateStateChanged and one changed,
    // and never as a spec change.
    fixture.checker->announce();
    fixture.checker->announce();
    EXPECT_EQ(updateState.count(), 2);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(specs.count(), 0);
}

TEST(AppModelStart, AGoneModelNoLongerFollowsTheChecker)
{
    AppModelFixture fixture;
    auto model = fixture.makeModel();
    ASSERT_GT(fixture.checker->followers(), 0);
    // Destroying the model disconnects it from the checker, so the announce that follows reaches
    // no receiver.
    model.reset();
    EXPECT_EQ(fixture.checker->followers(), 0);
    fixture.checker->announce();
}

} // namespace
} // namespace pallowmere
