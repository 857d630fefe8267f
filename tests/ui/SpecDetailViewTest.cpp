/*
 * Tests the spec detail screen against a real AppModel built from AppModelFixture: spec header,
 * gaps, source, rule rows, the import, export and back buttons, and the threshold editor and
 * restore confirmation dialogs the view owns. One makeModel opens the detail screen of a built-in
 * spec, the other builds a model over given specs and opens the first. Helpers look widgets up by
 * object name; a missing label reads as "<absent>" so tests can assert that a section is not
 * shown. Tests change the model directly and check that the view and its dialogs follow.
 */
#include "ui/SpecDetailView.h"

#include "AppModelTestSupport.h"
#include "ui/Badge.h"
#include "ui/ClampedLabel.h"
#include "ui/SpecRuleRow.h"
#include "ui/ThresholdEditor.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace pallowmere {
namespace {

class SpecDetailViewTest : public testing::Test
{
protected:
    // The detail screen is opened on the model before the view is made, so the view starts on that
    // spec; the fixed 1000 × 680 size gives the rows a real layout.
    void makeModel()
    {
        model = fixture.makeModel();
        model->showSpecDetail("us-cacd-efiling");
        view = std::make_unique<SpecDetailView>(*model, *fixture.desktop);
        view->resize(1000, 680);
        view->show();
    }

    // A model over these specs alone, as built-in specs, with the first one's detail screen open.
    void makeModel(std::vector<Spec> specs)
    {
        AppModelDependencies dependencies = fixture.dependencies();
        // The given specs act as built-ins and the store is the fixture's, so its saved documents
        // and failSaves setting still apply.
        dependencies.specLibrary =
            std::make_unique<SpecLibrary>(specs, std::make_unique<MemorySpecStore>(fixture.specStore));
        model = std::make_unique<AppModel>(std::move(dependencies));
        // front() needs a non-empty list, and each caller here passes at least one spec.
        model->showSpecDetail(specs.front().id);
        view = std::make_unique<SpecDetailView>(*model, *fixture.desktop);
        view->show();
    }

    QString text(const char* name) const
    {
        const auto* label = view->findChild<ClampedLabel*>(QString::fromLatin1(name));
        // A sentinel instead of an empty string, so an empty label and a missing one can be told
        // apart.
        return label ? label->text() : QStringLiteral("<absent>");
    }

    QStringList texts(const char* name) const
    {
        QStringList found;
        for (const ClampedLabel* label : view->findChildren<ClampedLabel*>(QString::fromLatin1(name))) {
            found << label->text();
        }
        return found;
    }

    QPushButton* button(const QString& name) const { return view->findChild<QPushButton*>(name); }

    void click(const QString& name) const
    {
        QPushButton* found = button(name);
        // In a helper, a failed ASSERT only returns from the helper; the test continues and its
        // later checks report the missing button.
        ASSERT_NE(found, nullptr) << name.toStdString();
        QTest::mouseClick(found, Qt::LeftButton);
    }

    // Dereferences the rule, so the shown spec must contain it.
    SpecRule shownRule(RuleID id) const { return *model->detailSpec()->rule(id); }

    AppModelFixture fixture;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<SpecDetailView> view;
};

TEST_F(SpecDetailViewTest, ShowsTheSpecItsGapsItsSourceAndEveryRule)
{
    makeModel();
    const Spec spec = *model->detailSpec();
    EXPECT_EQ(text("specName"), QString::fromStdString(spec.name));
    EXPECT_EQ(text("specIssuer"), QString::fromStdString(spec.issuer));
    EXPECT_EQ(text("specVersion"),
              QString::fromStdString("Version " + spec.version + " \u00b7 updated " + spec.updatedAt));
    EXPECT_EQ(view->findChild<Badge*>(QStringLiteral("specSourceBadge"))->text(),
              QStringLiteral("Court rules + baseline"));
    EXPECT_EQ(view->findChild<Badge*>(QStringLiteral("importedBadge")), nullptr);

    EXPECT_EQ(text("notCheckedTitle"), QStringLiteral("Not checked in this version"));
    const QStringList items = texts("notCheckedItem");
    // One bulleted label for each not-checked item of the spec, in the spec's order.
    ASSERT_EQ(static_cast<std::size_t>(items.size()), spec.notCheckedItems().size());
    EXPECT_EQ(items.first(), QString::fromStdString("\u2022 " + spec.notCheckedItems().front()));

    EXPECT_EQ(text("sourceLine"),
              QString::fromStdString("Source: official-document \u00b7 checked " + spec.source.checkedAt));
    EXPECT_EQ(text("sourceDocument"), QString::fromStdString("Document: " + *spec.source.document));
    EXPECT_EQ(text("sourceSection"), QString::fromStdString("Section: " + *spec.source.section));

    // Turned-off rules still count as rows and as implemented.
    EXPECT_EQ(text("rulesCount"), QStringLiteral("11 rows \u00b7 9 implemented in this version"));
    // Rows are gathered in child order, so the expected list checks both that every rule has a row
    // and their order.
    QStringList rows;
    for (const SpecRuleRow* row : view->findChildren<SpecRuleRow*>()) {
        rows << row->objectName();
    }
    EXPECT_EQ(rows, QStringList({"ruleRow:R01", "ruleRow:R02", "ruleRow:R03", "ruleRow:R04", "ruleRow:R05",
                                 "ruleRow:R06", "ruleRow:R07", "ruleRow:R08", "ruleRow:R09", "ruleRow:R10",
                                 "ruleRow:R11"}));
}

TEST_F(SpecDetailViewTest, OnlyWebAddressesOfAnOfficialDocumentBecomeLinks)
{
    struct Case
    {
        const char* url;
        bool isLink;
    };
    // Only the first two addresses are expected to become a link button, whatever the case of
    // their scheme; every other form is shown as plain text under sourceAddress.
    const std::vector<Case> cases{
        {"https://www.cacd.uscourts.gov/notice", true},
        {"HTTP://example.org/rules", true},
        {"file:///home/user/evil.desktop", false},
        {"smb://server/share", false},
        {"javascript:alert(1)", false},
        {"https://", false},
        {"not a web address", false},
        {"<a href=\"file:///etc\">rules</a>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        Spec spec = SpecLoader::loadBuiltIn("us-cacd-efiling");
        spec.source.url = c.url;
        // Each case builds a fresh model and view; assigning the new view destroys the one from
        // the case before.
        makeModel({spec});
        auto* link = view->findChild<QAbstractButton*>(QStringLiteral("sourceLink"));
        EXPECT_EQ(link != nullptr, c.isLink);
        // Either way the address is shown as written, and document and section stay.
        EXPECT_EQ(link ? link->text() : text("sourceAddress"), QString::fromUtf8(c.url));
        EXPECT_NE(text("sourceDocument"), QStringLiteral("<absent>"));
        EXPECT_NE(text("sourceSection"), QStringLiteral("<absent>"));
        if (link) {
            // Cleared before the click so the list holds only what this click opened.
            fixture.desktop->opened.clear();
            QTest::mouseClick(link, Qt::LeftButton);
            EXPECT_EQ(fixture.desktop->opened, std::vector<QUrl>{QUrl(QString::fromUtf8(c.url))});
        }
    }
}

TEST_F(SpecDetailViewTest, UnofficialSourcesShowOnlyTheirDescriptionAndVerification)
{
    // Both verifications that are not an official document, on a spec marked user-provided, which
    // is what brings the imported badge and the Baseline badge.
    for (const SourceVerification verification :
         {SourceVerification::operatorReview, SourceVerification::none}) {
        Spec spec = SpecLoader::loadBuiltIn("us-cacd-efiling");
        spec.source.verifiedBy = verification;
        spec.isUserProvided = true;
        makeModel({spec});
        EXPECT_EQ(text("sourceLine"), QString::fromStdString("Source: " + std::string(textOf(verification)) +
                                                             " \u00b7 checked " + spec.source.checkedAt));
        EXPECT_EQ(text("sourceDocument"), QStringLiteral("<absent>"));
        EXPECT_EQ(text("sourceSection"), QStringLiteral("<absent>"));
        EXPECT_EQ(view->findChild<QAbstractButton*>(QStringLiteral("sourceLink")), nullptr);
        EXPECT_EQ(text("sourceAddress"), QStringLiteral("<absent>"));
        EXPECT_EQ(view->findChild<Badge*>(QStringLiteral("specSourceBadge"))->text(),
                  QStringLiteral("Baseline"));
        EXPECT_NE(view->findChild<Badge*>(QStringLiteral("importedBadge")), nullptr);
    }
}

TEST_F(SpecDetailViewTest, ImportAndExportWaitForTheBatchButBackNeverDoes)
{
    makeModel();
    // The view only emits these requests; the spies count them, and the tests expect no import or
    // export to run here.
    QSignalSpy imports(view.get(), &SpecDetailView::importRequested);
    QSignalSpy exports(view.get(), &SpecDetailView::exportRequested);
    click(QStringLiteral("importSpecButton"));
    click(QStringLiteral("exportSpecButton"));
    EXPECT_EQ(imports.count(), 1);
    EXPECT_EQ(exports.count(), 1);

    fixture.listFiles(*model, {"/filings/a.pdf"});
    // A listed file and a started check put the model in its running state, which should disable
    // import and export but not back.
    model->runCheck();
    ASSERT_TRUE(model->isRunning());
    EXPECT_FALSE(button(QStringLiteral("importSpecButton"))->isEnabled());
    EXPECT_FALSE(button(QStringLiteral("exportSpecButton"))->isEnabled());
    EXPECT_TRUE(button(QStringLiteral("backButton"))->isEnabled());
    click(QStringLiteral("backButton"));
    EXPECT_EQ(model->specDetailID(), std::nullopt);
    // Back clears both the model's detail id and the view's spec.
    EXPECT_EQ(view->spec(), std::nullopt);

    model->cancelRun();
    // Cancelling alone leaves the batch state; startOver returns the model to idle so import is
    // enabled again.
    model->startOver();
    EXPECT_TRUE(button(QStringLiteral("importSpecButton"))->isEnabled());
}

TEST_F(SpecDetailViewTest, RestoreAsksFirstAndOnlyTheConfirmationRestores)
{
    makeModel();
    // Copied before the edit, to compare with what restoring brings back.
    const SpecRule original = shownRule(RuleID::fileSize);
    model->updateThreshold(RuleID::fileSize, FileSizeParams{20'000'000});
    const SpecRule edited = shownRule(RuleID::fileSize);

    // Cancel and Escape both leave the edit in place.
    for (const bool byEscape : {false, true}) {
        // Each pass opens a new confirmation, since the one before was closed.
        click(QStringLiteral("restoreDefault:R01"));
        QMessageBox* box = view->restoreConfirmation();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QStringLiteral("Restore the original threshold?"));
        EXPECT_EQ(box->informativeText(),
                  QStringLiteral("R01 will use the threshold from the original spec again. Your edit will be "
                                 "removed."));
        if (byEscape) {
            QTest::keyClick(box, Qt::Key_Escape);
        } else {
            QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("cancelRestoreButton")),
                              Qt::LeftButton);
        }
        // After either way of cancelling, the dialog is gone and the rule keeps the edit.
        EXPECT_EQ(view->restoreConfirmation(), nullptr);
        EXPECT_EQ(shownRule(RuleID::fileSize), edited);
    }

    click(QStringLiteral("restoreDefault:R01"));
    // Return triggers the default button, which is expected to confirm.
    QTest::keyClick(view->restoreConfirmation(), Qt::Key_Return);
    EXPECT_EQ(view->restoreConfirmation(), nullptr);
    EXPECT_EQ(shownRule(RuleID::fileSize), original);
    // The row follows at once: no edit, so nothing to restore.
    EXPECT_EQ(button(QStringLiteral("restoreDefault:R01")), nullptr);
    EXPECT_EQ(view->findChild<ClampedLabel*>(QStringLiteral("ruleDetail"))->text(),
              QStringLiteral("Threshold: Max 35.0 MB"));
}

TEST_F(SpecDetailViewTest, AFailedRestoreGoesToTheWindowAlert)
{
    makeModel();
    model->updateThreshold(RuleID::pages, PagesParams{1, 10});
    // Saves now fail, so the confirmed restore cannot be stored; the error goes to the model's
    // message and the rule stays marked as edited.
    fixture.specStore->failSaves = true;
    click(QStringLiteral("restoreDefault:R11"));
    QTest::mouseClick(
        view->restoreConfirmation()->findChild<QPushButton*>(QStringLiteral("confirmRestoreButton")),
        Qt::LeftButton);
    EXPECT_EQ(model->errorMessage(), QStringLiteral("Spec changes could not be saved. The disk is full."));
    EXPECT_TRUE(shownRule(RuleID::pages).userModified);
}

TEST_F(SpecDetailViewTest, EachEditorStartsFromItsOwnRuleAndASaveUpdatesTheRow)
{
    makeModel();
    // Text typed into the first editor and then cancelled must not reach the second editor, which
    // has to start from its own rule.
    click(QStringLiteral("changeThreshold:R10"));
    ThresholdEditor* first = view->editor();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->rule().id, RuleID::fileName);
    QTest::keyClicks(first->findChild<QLineEdit*>(QStringLiteral("maxLength")), QStringLiteral("5"));
    QTest::mouseClick(first->findChild<QPushButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
    EXPECT_EQ(view->editor(), nullptr);

    click(QStringLiteral("changeThreshold:R11"));
    ThresholdEditor* second = view->editor();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->rule(), shownRule(RuleID::pages));
    // A new editor's draft is built from the rule's current parameters.
    EXPECT_EQ(second->draft(), RuleThresholdDraft(shownRule(RuleID::pages).params));

    second->findChild<QLineEdit*>(QStringLiteral("maxPages"))->setFocus();
    QTest::keyClicks(second->findChild<QLineEdit*>(QStringLiteral("maxPages")), QStringLiteral("50"));
    // Both calls are made, and after them the editor is closed and the new maximum is on the rule.
    second->requestSave();
    second->save();
    EXPECT_EQ(view->editor(), nullptr);
    EXPECT_EQ(shownRule(RuleID::pages).params, RuleParams(PagesParams{1, 50}));
    EXPECT_NE(button(QStringLiteral("restoreDefault:R11")), nullptr);
    // Focus returns to the change button of the edited row once the editor closes.
    EXPECT_EQ(view->focusWidget(), button(QStringLiteral("changeThreshold:R11")));
}

TEST_F(SpecDetailViewTest, DialogsCloseWhenAnotherSpecOrNoneIsShown)
{
    // A second spec to switch the detail screen to.
    fixture.specStore->saved = {userSpecDocument("imported")};
    makeModel();
    // An edit on R01 so the built-in spec's row has a restore button.
    model->updateThreshold(RuleID::fileSize, FileSizeParams{20'000'000});
    const std::vector<Spec> before = model->specs();

    click(QStringLiteral("changeThreshold:R01"));
    ASSERT_NE(view->editor(), nullptr);
    QTest::keyClicks(view->editor()->findChild<QLineEdit*>(QStringLiteral("maxBytesMB")),
                     QStringLiteral("0"));
    // Switching spec closes the editor and drops what was typed into it.
    model->showSpecDetail("imported");
    EXPECT_EQ(view->editor(), nullptr);
    EXPECT_EQ(view->spec()->id, "imported");

    click(QStringLiteral("changeThreshold:R01"));
    ASSERT_NE(view->editor(), nullptr);
    model->closeSpecDetail();
    EXPECT_EQ(view->editor(), nullptr);

    model->showSpecDetail("us-cacd-efiling");
    click(QStringLiteral("restoreDefault:R01"));
    ASSERT_NE(view->restoreConfirmation(), nullptr);
    model->showSpecDetail("imported");
    EXPECT_EQ(view->restoreConfirmation(), nullptr);
    // No dialog that was closed applied its change, so every spec is as it was before.
    EXPECT_EQ(model->specs(), before);

    // A change to the same spec keeps its dialogs open.
    click(QStringLiteral("changeThreshold:R11"));
    // A change to another rule of the spec being shown keeps the open R11 editor.
    model->updateThreshold(RuleID::fileName, FileNameParams{90, false, AllowedChars::unicode});
    EXPECT_NE(view->editor(), nullptr);
}

} // namespace
} // namespace pallowmere
