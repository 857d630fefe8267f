/*
 * Tests the results area, its rule filter bar and its detail pane. The static text helpers
 * (summaryText, count, countsText, evidenceLine) are checked directly against mixedBatch, five
 * files covering every conclusion. The widget tests build an AppModel through AppModelFixture,
 * finish a batch with finishBatch, then drive the area by clicks, keys and model setters. They
 * read widgets back by object name, so the area and the model must stay in step in both
 * directions. ResultDetailPaneTest drives the pane alone with the built-in court spec.
 */
#include "ui/ResultsArea.h"

#include "AppModelTestSupport.h"
#include "ui/Badge.h"
#include "ui/ClampedLabel.h"
#include "ui/FileResultListModel.h"
#include "ui/ResultDetailPane.h"
#include "ui/RuleFilterBar.h"
#include "ui/Theme.h"

#include <QAbstractButton>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTest>

namespace pallowmere {
namespace {

// Every outcome is blocking, so the cases differ only in status, evidence and reason.
RuleOutcome outcome(RuleID rule, RuleStatus status, std::vector<RuleEvidence> evidence = {},
                    std::optional<std::string> reason = std::nullopt)
{
    return RuleOutcome{rule, Severity::blocking, status, std::move(evidence), std::move(reason)};
}

// Each file lives under /filings with 999,999 bytes and one page, which the pane shows as "1
// pages" and "1000 KB".
FileCheckResult file(const std::string& name, FileConclusion conclusion, std::vector<RuleOutcome> outcomes)
{
    FileCheckResult result;
    result.path = "/filings/" + name;
    result.fileName = name;
    result.byteSize = 999'999;
    result.pageCount = 1;
    result.conclusion = conclusion;
    result.outcomes = std::move(outcomes);
    return result;
}

// A metadata field with a masked value and a full value, used to test showing full values on
// request.
const RuleEvidence maskedAuthor{EvidenceKind::field, std::nullopt, "Author", "J*** D**", "Jane Doe"};

// Passes; fails R01 and warns on R03; undetermined on R05 with unread pages; skipped; fails R09 with a
// masked metadata value.
std::vector<FileCheckResult> mixedBatch()
{
    // c-scan.pdf has PageReadFailure{4, 3}, which the pane reports as 1 of 4 pages unread.
    FileCheckResult unread =
        file("c-scan.pdf", FileConclusion::couldNotBeDetermined,
             {outcome(RuleID::fileSize, RuleStatus::pass),
              outcome(RuleID::textLayer, RuleStatus::undetermined, {}, "No text on page 2.")});
    unread.pageReadFailure = PageReadFailure{4, 3};
    // The skipped file has no outcomes and no size or page count, so both facts show as dashes.
    FileCheckResult skipped = file("d-locked.pdf", FileConclusion::skipped, {});
    skipped.pageCount.reset();
    skipped.byteSize.reset();
    return {
        file("a-order.pdf", FileConclusion::passesThisSpec,
             {outcome(RuleID::fileSize, RuleStatus::pass), outcome(RuleID::metadata, RuleStatus::pass)}),
        file("b-motion.pdf", FileConclusion::doesNotMatchThisSpec,
             {outcome(RuleID::fileSize, RuleStatus::fail, {}, "Larger than 35.0 MB."),
              outcome(RuleID::pageGeometry, RuleStatus::warning,
                      {RuleEvidence{EvidenceKind::pageGeometry, 2, std::nullopt, "612 × 1008 pt",
                                    std::nullopt}})}),
        unread,
        skipped,
        file("e-brief.pdf", FileConclusion::doesNotMatchThisSpec,
             {outcome(RuleID::metadata, RuleStatus::fail, {maskedAuthor}, "A forbidden field is set.")}),
    };
}

// Records a failure naming the object when no child matches, then returns null.
template <typename Widget = QWidget>
Widget* find(const QWidget& parent, const QString& name)
{
    auto* found = parent.findChild<Widget*>(name);
    EXPECT_NE(found, nullptr) << qPrintable(name);
    return found;
}

// Tries QLabel first and then ClampedLabel, since text fields in the area use either class.
QString textOf(const QWidget& parent, const QString& name)
{
    if (auto* label = parent.findChild<QLabel*>(name)) {
        return label->text();
    }
    if (auto* clamped = parent.findChild<ClampedLabel*>(name)) {
        return clamped->text();
    }
    ADD_FAILURE() << "no text " << qPrintable(name);
    return {};
}

// Counts descendants whose object name starts with "outcomeRow:", one for each outcome row the
// pane built.
int outcomeRows(const QWidget& parent)
{
    int rows = 0;
    for (const QWidget* child : parent.findChildren<QWidget*>()) {
        rows += child->objectName().startsWith(QStringLiteral("outcomeRow:")) ? 1 : 0;
    }
    return rows;
}

class ResultsAreaTest : public testing::Test
{
protected:
    // Members initialise in declaration order, so the fixture exists before makeModel, and the
    // model exists before the area binds to it. The area is sized and shown so that isVisible
    // checks mean something.
    ResultsAreaTest()
        : model(fixture.makeModel())
        , area(*model)
    {
        area.resize(1100, 700);
        area.show();
        list = find<QListView>(area, QStringLiteral("resultsList"));
    }

    void finish(std::vector<FileCheckResult> results)
    {
        // ASSERT_TRUE inside a void helper returns only from the helper, and the test body carries
        // on.
        fixture.finishBatch(*model, std::move(results));
        ASSERT_TRUE(model->hasResults());
    }

    // Reads the rows left after filtering, in view order, by their display text, which is the file
    // name.
    std::vector<std::string> shownNames() const
    {
        std::vector<std::string> names;
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            names.push_back(list->model()->index(row, 0).data().toString().toStdString());
        }
        return names;
    }

    // Returns the first selected row's name, or nullopt when the view has no selection.
    std::optional<std::string> selectedName() const
    {
        const QModelIndexList selected = list->selectionModel()->selectedIndexes();
        if (selected.isEmpty()) {
            return std::nullopt;
        }
        return selected.front().data().toString().toStdString();
    }

    // Clicks the centre of the visible row with that name, and records a failure if no such row is
    // shown.
    void clickRow(const std::string& name)
    {
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            const QModelIndex index = list->model()->index(row, 0);
            if (index.data().toString().toStdString() == name) {
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
                return;
            }
        }
        ADD_FAILURE() << "no row " << name;
    }

    void clickCell(const char* code)
    {
        // Cells are named "ruleCell:" followed by the rule's short code. click() toggles the cell
        // without mouse geometry.
        find<QAbstractButton>(area, QStringLiteral("ruleCell:") + code)->click();
    }

    AppModelFixture fixture;
    std::unique_ptr<AppModel> model;
    ResultsArea area;
    QListView* list = nullptr;
};

TEST(ResultsAreaTextTest, SummaryCountsEveryFileWithoutSingularsAndSkippedOnlyWhenThereAreAny)
{
    BatchResult mixed;
    mixed.files = mixedBatch();
    // mixedBatch has 1 pass, 2 fails (b and e), 1 undetermined (c) and 1 skipped (d). A batch with
    // no skipped file drops that part, and counts of 1 stay plural.
    EXPECT_EQ(ResultsArea::summaryText(mixed),
              QStringLiteral("5 files · 1 pass · 2 fail · 1 undetermined · 1 skipped"));
    BatchResult single;
    single.files = {mixedBatch().front()};
    EXPECT_EQ(ResultsArea::summaryText(single), QStringLiteral("1 files · 1 pass · 0 fail · 0 undetermined"));
}

TEST(ResultsAreaTextTest, CellsCountFailuresWarningsAndUndeterminedOutcomesOfTheirRuleOnly)
{
    const std::vector<FileCheckResult> batch = mixedBatch();
    struct Case
    {
        RuleID rule;
        RuleProblemCounts counts;
    };
    // fileSize fails only in b, while a and c pass. pageGeometry warns in b, textLayer is
    // undetermined in c, metadata fails in e, and no file has a fonts outcome.
    for (const Case& each : {Case{RuleID::fileSize, {1, 0, 0}}, Case{RuleID::pageGeometry, {0, 1, 0}},
                             Case{RuleID::textLayer, {0, 0, 1}}, Case{RuleID::metadata, {1, 0, 0}},
                             Case{RuleID::fonts, {0, 0, 0}}}) {
        EXPECT_EQ(RuleFilterBar::count(batch, each.rule), each.counts) << shortCode(each.rule);
    }
    EXPECT_EQ(RuleFilterBar::countsText({2, 0, 11}), QStringLiteral("2 fail · 0 warn · 11 undet"));
}

TEST(ResultsAreaTextTest, EvidenceLinesNameThePageAndFieldAndShowTheFullValueOnlyOnRequest)
{
    const RuleEvidence onPage{EvidenceKind::page, 3, std::nullopt, "No text", std::nullopt};
    const RuleEvidence both{EvidenceKind::field, 1, "Title", "S***", "Secret"};
    const RuleEvidence bare{EvidenceKind::byteSize, std::nullopt, std::nullopt, "36.2 MB", std::nullopt};
    // Page, field and value are joined with " · ". The full value replaces the masked one only
    // when requested and when it exists, which is why onPage still shows its value.
    EXPECT_EQ(ResultDetailPane::evidenceLine(onPage, true), QStringLiteral("Page 3 · No text"));
    EXPECT_EQ(ResultDetailPane::evidenceLine(both, false), QStringLiteral("Page 1 · Title · S***"));
    EXPECT_EQ(ResultDetailPane::evidenceLine(both, true), QStringLiteral("Page 1 · Title · Secret"));
    EXPECT_EQ(ResultDetailPane::evidenceLine(maskedAuthor, false), QStringLiteral("Author · J*** D**"));
    EXPECT_EQ(ResultDetailPane::evidenceLine(bare, true), QStringLiteral("36.2 MB"));
}

TEST_F(ResultsAreaTest, HeaderShowsTheBatchTheFilterAndWhatIsNotCheckedAndStartOverReturnsToTheFiles)
{
    finish(mixedBatch());
    EXPECT_EQ(textOf(area, QStringLiteral("summaryText")),
              QStringLiteral("5 files · 1 pass · 2 fail · 1 undetermined · 1 skipped"));
    // The scope note shows AppModel::scopeDisclaimer as it is.
    EXPECT_EQ(textOf(area, QStringLiteral("scopeNote")), AppModel::scopeDisclaimer);
    EXPECT_TRUE(find(area, QStringLiteral("notCheckedBanner"))->isVisible());
    QStringList items;
    for (const std::string& item : model->selectedSpec()->notCheckedItems()) {
        items << QString::fromStdString(item);
    }
    // The banner joins the selected spec's not-checked items with " · ".
    EXPECT_EQ(textOf(area, QStringLiteral("notCheckedItems")), items.join(QStringLiteral(" · ")));
    EXPECT_FALSE(find(area, QStringLiteral("filterText"))->isVisible());
    EXPECT_FALSE(find(area, QStringLiteral("showAllButton"))->isVisible());

    // Setting the filter through the model shows the filter line, but the summary counts stay
    // unchanged.
    model->setRuleFilter(RuleID::textLayer);
    EXPECT_TRUE(find(area, QStringLiteral("filterText"))->isVisible());
    EXPECT_EQ(textOf(area, QStringLiteral("filterText")), QStringLiteral("Filtered by R05"));
    EXPECT_EQ(textOf(area, QStringLiteral("summaryText")),
              QStringLiteral("5 files · 1 pass · 2 fail · 1 undetermined · 1 skipped"))
        << "the filter does not change the counts";

    auto* startOver = find<QPushButton>(area, QStringLiteral("startOverButton"));
    EXPECT_EQ(startOver->toolTip(),
              QStringLiteral("Clear these results and start a new batch. Your file list is kept."));
    // Start over clears the results but keeps all five files queued, and the list shows its
    // placeholder.
    startOver->click();
    EXPECT_FALSE(model->hasResults());
    EXPECT_EQ(model->files().size(), 5U);
    EXPECT_EQ(list->model()->rowCount(), 0);
    EXPECT_EQ(textOf(area, QStringLiteral("listPlaceholder")), QStringLiteral("No results yet."));
}

TEST_F(ResultsAreaTest, CellsFilterTheListWithoutRebuildingItsRowsAndShowAllClearsTheFilter)
{
    finish(mixedBatch());
    // The view sits on a proxy. A spy on the source model's reset proves that filtering never
    // rebuilds the rows.
    const auto* proxy = qobject_cast<const QSortFilterProxyModel*>(list->model());
    ASSERT_NE(proxy, nullptr);
    QSignalSpy rebuilds(proxy->sourceModel(), &QAbstractItemModel::modelReset);
    const int cells = static_cast<int>(model->selectedSpec()->rules.size());
    // There is one cell per spec rule, disabled rules included.
    EXPECT_EQ(find(area, QStringLiteral("ruleFilterBar"))->findChildren<QAbstractButton*>().size(), cells)
        << "one cell per rule, disabled ones included";
    EXPECT_EQ(find(area, QStringLiteral("ruleCell:R05"))->accessibleName(),
              QStringLiteral("R05 Text layer, 0 fail · 0 warn · 1 undet"));

    // R01 shows only b-motion, its failure. Clicking R03 then replaces that filter, since only one
    // rule filters at a time, and b-motion stays because of its R03 warning.
    clickCell("R01");
    EXPECT_EQ(model->ruleFilter(), RuleID::fileSize);
    EXPECT_EQ(shownNames(), std::vector<std::string>{"b-motion.pdf"});
    EXPECT_TRUE(find<QAbstractButton>(area, QStringLiteral("ruleCell:R01"))->isChecked());

    clickCell("R03");
    EXPECT_EQ(model->ruleFilter(), RuleID::pageGeometry);
    EXPECT_FALSE(find<QAbstractButton>(area, QStringLiteral("ruleCell:R01"))->isChecked());
    EXPECT_EQ(shownNames(), std::vector<std::string>{"b-motion.pdf"});

    // Clicking the checked cell again clears the filter.
    clickCell("R03");
    EXPECT_EQ(model->ruleFilter(), std::nullopt) << "the selected cell removes its filter";
    EXPECT_EQ(shownNames().size(), 5U);

    // No file has a fonts (R07) outcome, so the list hides and the placeholder explains why.
    clickCell("R07");
    EXPECT_TRUE(list->isHidden());
    EXPECT_EQ(textOf(area, QStringLiteral("listPlaceholder")),
              QStringLiteral("No file matches this rule filter."));
    EXPECT_EQ(find(area, QStringLiteral("ruleCell:R01"))->accessibleName(),
              QStringLiteral("R01 File size, 1 fail · 0 warn · 0 undet"))
        << "counts cover the results the filter hides";

    find<QPushButton>(area, QStringLiteral("showAllButton"))->click();
    EXPECT_EQ(model->ruleFilter(), std::nullopt);
    EXPECT_FALSE(list->isHidden());
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"a-order.pdf", "b-motion.pdf", "c-scan.pdf",
                                                      "d-locked.pdf", "e-brief.pdf"}));
    // After all these filter changes, the source model was never reset.
    EXPECT_EQ(rebuilds.count(), 0);
}

TEST_F(ResultsAreaTest, SelectionFollowsTheModelBothWaysAndSurvivesAFilterThatHidesIt)
{
    finish(mixedBatch());
    // Finishing a batch makes the model select a file on its own.
    ASSERT_TRUE(model->selectedResultID().has_value()) << "the model selects a file when the batch ends";
    EXPECT_EQ(selectedName(), model->selectedResult()->fileName);

    clickRow("c-scan.pdf");
    EXPECT_EQ(model->selectedResultID(), std::filesystem::path("/filings/c-scan.pdf"));
    EXPECT_EQ(textOf(area, QStringLiteral("detailFileName")), QStringLiteral("c-scan.pdf"));

    list->setFocus();
    // Down moves from c-scan to d-locked and Home jumps to a-order, and both moves update the
    // model's selection.
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(model->selectedResultID(), std::filesystem::path("/filings/d-locked.pdf"));
    QTest::keyClick(list, Qt::Key_Home);
    EXPECT_EQ(model->selectedResultID(), std::filesystem::path("/filings/a-order.pdf"));

    model->setSelectedResultID(std::filesystem::path("/filings/e-brief.pdf"));
    EXPECT_EQ(selectedName(), "e-brief.pdf");

    // e-brief has no fileSize outcome, so the filter hides its row. The view's selection empties,
    // but the model keeps the id and the detail pane still shows the file.
    model->setRuleFilter(RuleID::fileSize);
    EXPECT_EQ(selectedName(), std::nullopt);
    EXPECT_EQ(model->selectedResultID(), std::filesystem::path("/filings/e-brief.pdf"))
        << "hiding the row does not unselect the file";
    EXPECT_EQ(textOf(area, QStringLiteral("detailFileName")), QStringLiteral("e-brief.pdf"));

    // Clearing the filter brings the row back selected.
    model->setRuleFilter(std::nullopt);
    EXPECT_EQ(selectedName(), "e-brief.pdf");

    // Clearing the model's selection empties the view and shows the detail placeholder.
    model->setSelectedResultID(std::nullopt);
    EXPECT_EQ(selectedName(), std::nullopt);
    EXPECT_TRUE(find(area, QStringLiteral("detailPlaceholder"))->isVisible());
}

TEST_F(ResultsAreaTest, FullValuesAreForgottenWhenAnotherFileIsSelected)
{
    finish(mixedBatch());
    // e-brief is the only file with a value that has a full form, the masked Author.
    model->setSelectedResultID(std::filesystem::path("/filings/e-brief.pdf"));
    auto* button = find<QPushButton>(area, QStringLiteral("fullValuesButton"));
    EXPECT_EQ(button->text(), QStringLiteral("Show full values"));
    EXPECT_EQ(textOf(area, QStringLiteral("evidence")), QStringLiteral("Author · J*** D**"));
    EXPECT_EQ(textOf(area, QStringLiteral("metadataNote")),
              QStringLiteral(
                  "Metadata values are masked. Receipts and exports never include raw metadata values."));

    // Showing full values swaps the evidence to the full value and replaces the note with the
    // not-saved wording and a warning.
    button->click();
    EXPECT_EQ(button->text(), QStringLiteral("Hide full values"));
    EXPECT_EQ(textOf(area, QStringLiteral("evidence")), QStringLiteral("Author · Jane Doe"));
    EXPECT_EQ(textOf(area, QStringLiteral("metadataNote")),
              QStringLiteral("Full values are shown only in this window. They are not saved, exported, or "
                             "included in receipts."));
    EXPECT_EQ(
        textOf(area, QStringLiteral("fullValuesWarning")),
        QStringLiteral("Metadata may contain party names or other sensitive information. Values are shown "
                       "only in this window; they are not saved, exported, or included in receipts."));

    // a-order has no full values, so the button is not created at all. Returning to e-brief starts
    // masked again.
    clickRow("a-order.pdf");
    EXPECT_EQ(area.findChild<QPushButton*>(QStringLiteral("fullValuesButton")), nullptr)
        << "no value of this file has a full form";
    EXPECT_EQ(textOf(area, QStringLiteral("metadataNote")),
              QStringLiteral(
                  "Metadata values are masked. Receipts and exports never include raw metadata values."));
    clickRow("e-brief.pdf");
    EXPECT_EQ(find<QPushButton>(area, QStringLiteral("fullValuesButton"))->text(),
              QStringLiteral("Show full values"));
    EXPECT_EQ(textOf(area, QStringLiteral("evidence")), QStringLiteral("Author · J*** D**"));

    find<QPushButton>(area, QStringLiteral("fullValuesButton"))->click();
    // Hiding and reshowing the area resets the choice to masked.
    area.hide();
    area.show();
    EXPECT_EQ(textOf(area, QStringLiteral("evidence")), QStringLiteral("Author · J*** D**"))
        << "a pane that disappears forgets the choice";
}

class ResultDetailPaneTest : public testing::Test
{
protected:
    ResultDetailPaneTest() { pane.resize(600, 800); }

    // Dereferences the find_if result, so the name must be one of mixedBatch's files.
    const FileCheckResult& named(const std::string& name) const
    {
        return *std::find_if(batch.begin(), batch.end(),
                             [&](const FileCheckResult& result) { return result.fileName == name; });
    }

    std::vector<FileCheckResult> batch = mixedBatch();
    // The shipped court spec supplies thresholds and badges for the outcome rows.
    Spec spec = SpecLoader::loadBuiltIn("us-cacd-efiling");
    ResultDetailPane pane;
};

TEST_F(ResultDetailPaneTest, EachConclusionShowsItsHeaderFactsAndOutcomeRows)
{
    struct Case
    {
        const char* file;
        QString conclusion;
        QString pages;
        QString size;
        std::optional<QString> failed;
        bool pageReadFailure;
        int rows;
    };
    const QString unknown = QStringLiteral("\u2014");
    // Each conclusion shows its label and facts, and one row per outcome. The skipped file has no
    // rows, and the failed line lists only fail codes.
    for (const Case& each : {
             Case{"a-order.pdf", "Passes this spec", "1 pages", "1000 KB", std::nullopt, false, 2},
             Case{"b-motion.pdf", "Does not match this spec", "1 pages", "1000 KB", "Failed: R01", false, 2},
             Case{"c-scan.pdf", "Could not be determined", "1 pages", "1000 KB", std::nullopt, true, 2},
             Case{"d-locked.pdf", "Skipped", unknown + " pages", unknown, std::nullopt, false, 0},
         }) {
        SCOPED_TRACE(each.file);
        pane.setResult(named(each.file), spec);
        EXPECT_EQ(textOf(pane, QStringLiteral("detailFileName")), QString::fromUtf8(each.file));
        EXPECT_EQ(textOf(pane, QStringLiteral("detailConclusion")), each.conclusion);
        EXPECT_EQ(textOf(pane, QStringLiteral("detailPages")), each.pages);
        EXPECT_EQ(textOf(pane, QStringLiteral("detailSize")), each.size);
        const auto* failed = pane.findChild<QLabel*>(QStringLiteral("detailFailed"));
        EXPECT_EQ(failed != nullptr ? std::optional(failed->text()) : std::nullopt, each.failed);
        EXPECT_EQ(pane.findChild<QLabel*>(QStringLiteral("pageReadFailure")) != nullptr,
                  each.pageReadFailure);
        EXPECT_EQ(outcomeRows(pane), each.rows);
        EXPECT_EQ(pane.findChild<QPushButton*>(QStringLiteral("fullValuesButton")), nullptr);
    }
    // For PageReadFailure{4, 3} the text reports 4 − 3 = 1 unread page of 4.
    pane.setResult(named("c-scan.pdf"), spec);
    EXPECT_EQ(
        textOf(pane, QStringLiteral("pageReadFailure")),
        QStringLiteral("Page read failure: 1 of 4 pages could not be read. The file is marked undetermined "
                       "because not all pages could be read."));
}

TEST_F(ResultDetailPaneTest, OutcomeRowsShowStatusThresholdAndReasonInTheStatusColour)
{
    pane.setResult(named("b-motion.pdf"), spec);
    const QWidget* fileSize = find(pane, QStringLiteral("outcomeRow:R01"));
    EXPECT_EQ(textOf(*fileSize, QStringLiteral("outcomeStatus")), QStringLiteral("Fail"));
    // spec.rules[0] is the file size rule, since rules are in RuleID order, so its summary follows
    // the "Threshold: " prefix.
    EXPECT_EQ(textOf(*fileSize, QStringLiteral("outcomeThreshold")),
              QStringLiteral("Threshold: ") +
                  QString::fromStdString(Presentation::thresholdSummary(spec.rules[0])));
    const auto* reason = find<QLabel>(*fileSize, QStringLiteral("outcomeReason"));
    EXPECT_EQ(reason->text(), QStringLiteral("Larger than 35.0 MB."));
    // The reason's text colour is Theme::color for the status tone, red for a fail here and orange
    // for c-scan's undetermined text layer.
    EXPECT_EQ(reason->palette().color(QPalette::WindowText), Theme::color(StatusTone::red, pane.palette()));
    EXPECT_EQ(textOf(*find(pane, QStringLiteral("outcomeRow:R03")), QStringLiteral("evidence")),
              QStringLiteral("Page 2 · 612 × 1008 pt"));

    pane.setResult(named("c-scan.pdf"), spec);
    EXPECT_EQ(find<QLabel>(pane, QStringLiteral("outcomeReason"))->palette().color(QPalette::WindowText),
              Theme::color(StatusTone::orange, pane.palette()));
}

TEST_F(ResultDetailPaneTest, ALongEvidenceListShowsItsFirstItemsAndHowManyMore)
{
    FileCheckResult blank = named("c-scan.pdf");
    RuleOutcome& textLayer =
        *std::find_if(blank.outcomes.begin(), blank.outcomes.end(),
                      [](const RuleOutcome& each) { return each.rule == RuleID::textLayer; });
    textLayer.evidence.clear();
    // 300,000 evidence entries are built, but only the first 20 become labels and the rest are
    // counted, so 300,000 − 20 gives "and 299980 more".
    for (int page = 1; page <= 300'000; ++page) {
        textLayer.evidence.push_back({EvidenceKind::page, page, std::nullopt, "Blank page", std::nullopt});
    }
    pane.setResult(blank, spec);
    const QWidget* row =
        find(pane, QStringLiteral("outcomeRow:") + QString::fromUtf8(shortCode(RuleID::textLayer)));
    const auto lines = row->findChildren<QLabel*>(QStringLiteral("evidence"));
    ASSERT_EQ(lines.size(), 20);
    EXPECT_EQ(lines.front()->text(), QStringLiteral("Page 1 · Blank page"));
    EXPECT_EQ(lines.back()->text(), QStringLiteral("Page 20 · Blank page"));
    EXPECT_EQ(textOf(*row, QStringLiteral("evidenceMore")), QStringLiteral("and 299980 more"));
    EXPECT_EQ(textOf(*row, QStringLiteral("outcomeStatus")),
              QString::fromStdString(Presentation::label(textLayer.status)));
}

TEST_F(ResultDetailPaneTest, AnOutcomeWhoseRuleTheSpecLacksReadsBaselineWithoutThreshold)
{
    Spec without = spec;
    // With the file size rule removed from the spec, its outcome row still appears, but with no
    // threshold line, and the second of its two badges reads Baseline.
    std::erase_if(without.rules, [](const SpecRule& rule) { return rule.id == RuleID::fileSize; });
    pane.setResult(named("b-motion.pdf"), without);
    const QWidget* row = find(pane, QStringLiteral("outcomeRow:R01"));
    EXPECT_EQ(row->findChild<QLabel*>(QStringLiteral("outcomeThreshold")), nullptr);
    const auto badges = row->findChildren<Badge*>();
    ASSERT_EQ(badges.size(), 2);
    EXPECT_EQ(badges[1]->text(), QStringLiteral("Baseline"));
}

TEST_F(ResultDetailPaneTest, WithoutASpecOrAResultThePaneAsksForASelection)
{
    pane.show();
    // With no spec, the pane shows its placeholder even though a result is given. A missing result
    // does the same.
    pane.setResult(named("a-order.pdf"), std::nullopt);
    EXPECT_TRUE(find(pane, QStringLiteral("detailPlaceholder"))->isVisible());
    EXPECT_EQ(textOf(pane, QStringLiteral("detailPlaceholder")),
              QStringLiteral("Select a file to see every rule."));
    pane.setResult(named("a-order.pdf"), spec);
    EXPECT_FALSE(find(pane, QStringLiteral("detailPlaceholder"))->isVisible());
    pane.setResult(std::nullopt, spec);
    EXPECT_TRUE(find(pane, QStringLiteral("detailPlaceholder"))->isVisible());
}

TEST_F(ResultsAreaTest, WithoutASpecTheBarHasNoCells)
{
    // Asking for an unknown spec id leaves no selected spec, so the bar builds no cells and the
    // not-checked banner stays hidden.
    model->showSpecDetail("no-such-spec");
    ASSERT_EQ(model->selectedSpec(), std::nullopt);
    EXPECT_TRUE(find(area, QStringLiteral("ruleFilterBar"))->findChildren<QAbstractButton*>().isEmpty());
    EXPECT_FALSE(find(area, QStringLiteral("notCheckedBanner"))->isVisible());
}

} // namespace
} // namespace pallowmere
