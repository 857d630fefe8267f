/*
 * Drives the threshold editor dialog the way a person would, against a model built by the shared
 * fixture. The fixture's store also holds a user spec copied from a court spec. Each test opens an
 * editor on a rule of the model's detail spec, changes controls by object name and presses Save.
 * Save either shows an error inside the editor or opens a confirmation box. Only that box's save
 * button commits through the model, while its cancel button or Escape returns to the draft. Other
 * tests cover store failures, titles chosen by the rule's origin, keyboard handling and the order
 * and size of each form's controls.
 */
#include "ui/ThresholdEditor.h"

#include "AppModelTestSupport.h"
#include "ui/Badge.h"
#include "ui/ClampedLabel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace pallowmere {
namespace {

// What a person does to one control: types into a field (replacing its text), ticks a box, picks an option.
struct Edit
{
    // Object name of the control to change, looked up among the editor's children.
    const char* control;
    // Text to type or the option to pick; for a check box it is ignored, since every edit just
    // toggles the box.
    QString value;
};

class ThresholdEditorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Loads the store with a user spec so the origin test can open "imported-court" next to
        // the built-in court spec.
        fixture.specStore->saved = {userSpecDocument("imported-court")};
        model = fixture.makeModel();
        // Most tests run against the built-in court spec, so this is the detail spec the editors
        // start from.
        model->showSpecDetail("us-cacd-efiling");
    }

    std::unique_ptr<ThresholdEditor> openEditor(RuleID id)
    {
        const Spec spec = *model->detailSpec();
        auto editor = std::make_unique<ThresholdEditor>(*model, spec, *spec.rule(id));
        // `open` shows the dialog and returns at once, so the test can keep sending input while it
        // is visible.
        editor->open();
        return editor;
    }

    static void apply(ThresholdEditor& editor, const Edit& edit)
    {
        QWidget* control = editor.findChild<QWidget*>(QString::fromLatin1(edit.control));
        ASSERT_NE(control, nullptr) << edit.control;
        if (auto* field = qobject_cast<QLineEdit*>(control)) {
            // Selecting everything first makes typing replace the old text; for an empty value
            // Backspace deletes the selection and leaves the field blank.
            field->selectAll();
            if (edit.value.isEmpty()) {
                QTest::keyClick(field, Qt::Key_Backspace);
            } else {
                QTest::keyClicks(field, edit.value);
            }
        } else if (auto* box = qobject_cast<QCheckBox*>(control)) {
            // Space flips the box, so each edit inverts its current state rather than setting a
            // chosen one.
            QTest::keyClick(box, Qt::Key_Space);
        } else if (auto* picker = qobject_cast<QComboBox*>(control)) {
            // Options are matched by their shown text, and a missing option fails the test rather
            // than picking index -1.
            const int index = picker->findText(edit.value);
            ASSERT_GE(index, 0) << qPrintable(edit.value);
            picker->setCurrentIndex(index);
        }
    }

    static void press(QWidget& parent, const char* button)
    {
        auto* found = parent.findChild<QPushButton*>(QString::fromLatin1(button));
        ASSERT_NE(found, nullptr) << button;
        QTest::mouseClick(found, Qt::LeftButton);
    }

    // Rereads the rule from the model on every call, so it shows what has actually been saved.
    SpecRule shownRule(RuleID id) const { return *model->detailSpec()->rule(id); }

    AppModelFixture fixture;
    std::unique_ptr<AppModel> model;
};

TEST_F(ThresholdEditorTest, EachRuleFormSavesWhatWasEntered)
{
    struct Case
    {
        RuleID rule;
        std::vector<Edit> edits;
        RuleParams expected;
    };
    // The page geometry case keeps the shipped list of allowed sizes, so only tolerance and
    // orientation are checked as edited.
    const auto geometry = std::get<PageGeometryParams>(shownRule(RuleID::pageGeometry).params);
    const std::vector<Case> cases{
        {RuleID::fileSize, {{"maxBytesMB", "12.5"}}, FileSizeParams{12'500'000}},
        {RuleID::fileSize, {{"maxBytesMB", ""}}, FileSizeParams{std::nullopt}},
        {RuleID::pageGeometry,
         {{"tolerancePt", "3.5"}, {"orientation", "Landscape"}},
         PageGeometryParams{geometry.allowed, 3.5, PageOrientation::landscape}},
        // Ticking one box of two shows the boxes are not swapped.
        {RuleID::encryption,
         {{"encryptionRequireCopy", {}}},
         EncryptionParams{EncryptionPolicy::reject, true, false}},
        {RuleID::textLayer, {{"minCharsPerPage", "25"}, {"allowBlankPages", {}}}, TextLayerParams{25, false}},
        {RuleID::fonts, {{"requireEmbedded", {}}}, FontsParams{false}},
        {RuleID::annotations, {{"allowFormFields", {}}}, AnnotationsParams{false, true}},
        {RuleID::metadata,
         {{"requireFields", "Title, Author,"}, {"forbidFields", "Producer"}},
         MetadataParams{{"Title", "Author"}, {"Producer"}}},
        {RuleID::fileName,
         {{"maxLength", "80"}, {"forbidSpaces", {}}, {"allowedChars", "ASCII"}},
         FileNameParams{80, true, AllowedChars::ascii}},
        {RuleID::pages, {{"minPages", "1"}, {"maxPages", "30"}}, PagesParams{1, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(shortCode(c.rule));
        auto editor = openEditor(c.rule);
        for (const Edit& edit : c.edits) {
            apply(*editor, edit);
        }
        press(*editor, "saveButton");
        EXPECT_EQ(editor->errorText(), QString());
        ASSERT_NE(editor->confirmation(), nullptr);
        // While the confirmation is open, the model still holds the editor's starting values.
        EXPECT_EQ(shownRule(c.rule).params, editor->rule().params)
            << "nothing is saved before the confirmation";

        press(*editor->confirmation(), "saveChangeButton");
        EXPECT_EQ(editor->result(), QDialog::Accepted);
        EXPECT_FALSE(editor->isVisible());
        EXPECT_EQ(shownRule(c.rule).params, c.expected);
        // Saving through the confirmation also marks the rule as edited by the user.
        EXPECT_TRUE(shownRule(c.rule).userModified);
    }
}

TEST_F(ThresholdEditorTest, InvalidEntriesShowTheirErrorInsideTheEditorAndSaveNothing)
{
    struct Case
    {
        RuleID rule;
        std::vector<Edit> edits;
        QString error;
    };
    const std::vector<Case> cases{
        {RuleID::fileSize,
         {{"maxBytesMB", "twelve"}},
         "Max size: Enter a number of megabytes greater than 0, or leave it empty for no limit."},
        {RuleID::fileSize,
         {{"maxBytesMB", "99999999999999"}},
         "Max size: Enter a number of megabytes greater than 0, or leave it empty for no limit."},
        {RuleID::pageGeometry,
         {{"tolerancePt", "40"}},
         "Tolerance: Tolerance must be between 0 and 36 points."},
        {RuleID::textLayer,
         {{"minCharsPerPage", "-1"}},
         "Characters per page: Enter 0 or a greater whole number."},
        {RuleID::fileName, {{"maxLength", "0"}}, "Maximum length: Enter a whole number greater than 0."},
        {RuleID::pages,
         {{"minPages", "x"}},
         "Minimum pages: Enter 0 or a greater whole number, or leave it empty."},
        {RuleID::pages,
         {{"minPages", "5"}, {"maxPages", "2"}},
         "Maximum pages: Maximum must be greater than or equal to the minimum."},
        {RuleID::averagePageSize, {}, "Threshold: This rule's threshold cannot be edited in this version."},
        {RuleID::pdfa, {}, "Threshold: This rule's threshold cannot be edited in this version."},
    };
    const std::vector<Spec> before = model->specs();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error.toStdString());
        auto editor = openEditor(c.rule);
        for (const Edit& edit : c.edits) {
            apply(*editor, edit);
        }
        press(*editor, "saveButton");
        EXPECT_EQ(editor->errorText(), c.error);
        EXPECT_EQ(editor->confirmation(), nullptr);
        EXPECT_TRUE(editor->isVisible());
        // Validation errors stay inside the editor and never reach the model's own error message.
        EXPECT_EQ(model->errorMessage(), std::nullopt);
    }
    // After every rejected save the model's specs are unchanged.
    EXPECT_EQ(model->specs(), before);
}

TEST_F(ThresholdEditorTest, TheErrorStaysWhileTypingAndClearsOnTheNextValidSave)
{
    auto editor = openEditor(RuleID::fileSize);
    apply(*editor, {"maxBytesMB", "abc"});
    press(*editor, "saveButton");
    const QString error = editor->errorText();
    ASSERT_FALSE(error.isEmpty());

    apply(*editor, {"maxBytesMB", "20"});
    // Typing a valid value does not clear the old error; only the next save does, while the draft
    // already holds the new text.
    EXPECT_EQ(editor->errorText(), error);
    EXPECT_EQ(editor->draft().maxBytesMB, "20");

    press(*editor, "saveButton");
    EXPECT_EQ(editor->errorText(), QString());
    ASSERT_NE(editor->confirmation(), nullptr);
}

TEST_F(ThresholdEditorTest, AnUnchangedSaveKeepsEveryValueAndMarksTheRuleEdited)
{
    // A limit that a one-decimal megabyte text would have rounded.
    model->updateThreshold(RuleID::fileSize, FileSizeParams{1'234'567});
    const Spec spec = *model->detailSpec();
    for (const SpecRule& rule : spec.rules) {
        // Unsupported rules are skipped because their save gives an error and no confirmation to
        // press.
        if (!isSupportedInThisVersion(rule.id)) {
            continue;
        }
        SCOPED_TRACE(shortCode(rule.id));
        auto editor = openEditor(rule.id);
        press(*editor, "saveButton");
        ASSERT_NE(editor->confirmation(), nullptr);
        press(*editor->confirmation(), "saveChangeButton");
        EXPECT_EQ(editor->result(), QDialog::Accepted);
        // With no edits, saving still writes back the exact shipped or stored values and only
        // marks the rule edited.
        EXPECT_EQ(shownRule(rule.id).params, rule.params);
        EXPECT_TRUE(shownRule(rule.id).userModified);
    }
}

TEST_F(ThresholdEditorTest, CancellingTheConfirmationReturnsToTheDraftWithoutSaving)
{
    auto editor = openEditor(RuleID::fileName);
    apply(*editor, {"maxLength", "64"});
    press(*editor, "saveButton");
    ASSERT_NE(editor->confirmation(), nullptr);

    // Escape dismisses only the confirmation: the editor stays open with its draft, shows no error
    // and nothing is marked edited.
    QTest::keyClick(editor->confirmation(), Qt::Key_Escape);
    EXPECT_EQ(editor->confirmation(), nullptr);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->draft().maxLength, "64");
    EXPECT_EQ(editor->errorText(), QString());
    EXPECT_FALSE(shownRule(RuleID::fileName).userModified);

    press(*editor, "saveButton");
    // The confirmation's cancel button behaves like Escape and leaves the saved rule as it was.
    press(*editor->confirmation(), "cancelChangeButton");
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(shownRule(RuleID::fileName).params, editor->rule().params);
}

TEST_F(ThresholdEditorTest, AFailedSaveShowsItsSentenceInTheEditorAndKeepsTheDraft)
{
    // Makes the fixture's store fail saves, which shows up as the disk-full sentence checked
    // below.
    fixture.specStore->failSaves = true;
    auto editor = openEditor(RuleID::pages);
    apply(*editor, {"maxPages", "300"});
    press(*editor, "saveButton");
    press(*editor->confirmation(), "saveChangeButton");

    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->errorText(), QStringLiteral("Spec changes could not be saved. The disk is full."));
    EXPECT_EQ(editor->draft().maxPages, "300");
    EXPECT_EQ(shownRule(RuleID::pages), editor->rule());
    // A store failure is reported in the editor only, and the model's own error message stays
    // empty.
    EXPECT_EQ(model->errorMessage(), std::nullopt);

    fixture.specStore->failSaves = false;
    press(*editor, "saveButton");
    press(*editor->confirmation(), "saveChangeButton");
    EXPECT_EQ(editor->result(), QDialog::Accepted);
    // Only the maximum was typed, so the minimum of 1 comes from the rule the editor was opened
    // on, giving PagesParams{1, 300} on the retry.
    EXPECT_EQ(shownRule(RuleID::pages).params, RuleParams(PagesParams{1, 300}));
}

TEST_F(ThresholdEditorTest, TitleAndExplanationFollowOnlyTheRuleOrigin)
{
    // Which title and footnote appear depends on where the rule came from, not on the badge text.
    const QString courtTitle = QStringLiteral("You are changing a threshold published by a court.");
    const QString courtFootnote = QStringLiteral("This threshold comes from a published court rule. Saving "
                                                 "marks the rule Edited by you; the original wording stays "
                                                 "unchanged.");
    const QString otherTitle = QStringLiteral("Change this threshold in this spec?");
    const QString otherFootnote = QStringLiteral("Saving marks this rule Edited by you. The original spec is "
                                                 "not modified; you can restore the default at any time.");
    struct Case
    {
        const char* specID;
        RuleID rule;
        QString header;
        QStringList badges;
        QString title;
        QString footnote;
    };
    const std::vector<Case> cases{
        {"us-cacd-efiling",
         RuleID::fileSize,
         "R01 \u00b7 File size",
         {"Blocking", "Court-published"},
         courtTitle,
         courtFootnote},
        {"us-cacd-efiling",
         RuleID::pageGeometry,
         "R03 \u00b7 Page size and orientation",
         {"Blocking", "Baseline"},
         otherTitle,
         otherFootnote},
        // An imported copy of a court spec: its court rules read "Baseline" but still warn as court rules.
        {"imported-court",
         RuleID::fileSize,
         "R01 \u00b7 File size",
         {"Blocking", "Baseline"},
         courtTitle,
         courtFootnote},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.specID);
        model->showSpecDetail(c.specID);
        auto editor = openEditor(c.rule);
        const QList<ClampedLabel*> labels = editor->findChildren<ClampedLabel*>();
        ASSERT_FALSE(labels.isEmpty());
        EXPECT_EQ(labels.first()->text(), c.header);
        QStringList badges;
        for (const Badge* badge : editor->findChildren<Badge*>()) {
            badges << badge->text();
        }
        EXPECT_EQ(badges, c.badges);
        EXPECT_EQ(editor->findChild<ClampedLabel*>(QStringLiteral("thresholdFootnote"))->text(), c.footnote);

        press(*editor, "saveButton");
        ASSERT_NE(editor->confirmation(), nullptr);
        EXPECT_EQ(editor->confirmation()->text(), c.title);
        // The confirmation repeats the editor's footnote as its informative text, so the two
        // cannot drift apart.
        EXPECT_EQ(editor->confirmation()->informativeText(), c.footnote);
    }
}

TEST_F(ThresholdEditorTest, ReturnPressesSaveAndEscapeClosesWithoutSaving)
{
    auto editor = openEditor(RuleID::textLayer);
    editor->activateWindow();
    auto* cancel = editor->findChild<QPushButton*>(QStringLiteral("cancelButton"));
    cancel->setFocus();
    // Return on the focused Cancel button still opens the save confirmation, so Save is the
    // dialog's default action.
    QTest::keyClick(cancel, Qt::Key_Return);
    ASSERT_NE(editor->confirmation(), nullptr);
    QTest::keyClick(editor->confirmation(), Qt::Key_Escape);
    ASSERT_EQ(editor->confirmation(), nullptr);

    auto* field = editor->findChild<QLineEdit*>(QStringLiteral("minCharsPerPage"));
    QTest::keyClicks(field, QStringLiteral("9"));
    // Escape in a field rejects the whole editor, and the typed "9" is never saved.
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(editor->result(), QDialog::Rejected);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_FALSE(shownRule(RuleID::textLayer).userModified);
}

TEST_F(ThresholdEditorTest, EachFormShowsItsControlsInOrder)
{
    // Per control: its label, then the placeholder and width of a field or the options of a picker.
    const auto controls = [](const ThresholdEditor& editor) {
        QStringList described;
        for (QWidget* control : editor.findChildren<QWidget*>()) {
            if (auto* field = qobject_cast<QLineEdit*>(control)) {
                // A field is shown as its accessible name, its placeholder in brackets and its
                // width in pixels.
                described << field->accessibleName() + " [" + field->placeholderText() + "] " +
                                 QString::number(field->width());
            } else if (auto* box = qobject_cast<QCheckBox*>(control)) {
                described << box->text();
            } else if (auto* picker = qobject_cast<QComboBox*>(control)) {
                QStringList options;
                for (int index = 0; index < picker->count(); ++index) {
                    options << picker->itemText(index);
                }
                described << picker->accessibleName() + ": " + options.join('/');
            }
        }
        return described;
    };
    const std::vector<std::pair<RuleID, QStringList>> cases{
        {RuleID::fileSize, {"Maximum size (MB) [No limit] 140"}},
        {RuleID::averagePageSize, {}},
        {RuleID::pageGeometry, {"Tolerance (pt) [2] 140", "Orientation: Any/Portrait/Landscape"}},
        {RuleID::encryption, {"Require printing permission", "Require copying permission"}},
        {RuleID::textLayer, {"Minimum characters per page [1] 140", "Allow blank pages"}},
        {RuleID::pdfa, {}},
        {RuleID::fonts, {"Fonts must be embedded"}},
        {RuleID::annotations, {"Allow annotations", "Allow form fields"}},
        {RuleID::metadata,
         {"Required fields [Comma separated] 220", "Forbidden fields [Comma separated] 220"}},
        {RuleID::fileName,
         {"Maximum length [120] 140", "Forbid spaces", "Allowed characters: Unicode/Latin-1/ASCII"}},
        {RuleID::pages, {"Minimum pages [None] 140", "Maximum pages [None] 140"}},
    };
    for (const auto& [rule, expected] : cases) {
        SCOPED_TRACE(shortCode(rule));
        auto editor = openEditor(rule);
        EXPECT_EQ(controls(*editor), expected);
        // Every form, whatever its controls, leaves the editor 460 pixels wide.
        EXPECT_EQ(editor->width(), 460);
    }
}

TEST_F(ThresholdEditorTest, UnsupportedRulesShowNoControls)
{
    // The PDF/A rule is unsupported, so its editor offers only a notice.
    auto editor = openEditor(RuleID::pdfa);
    EXPECT_TRUE(editor->findChildren<QLineEdit*>().isEmpty());
    EXPECT_TRUE(editor->findChildren<QCheckBox*>().isEmpty());
    EXPECT_TRUE(editor->findChildren<QComboBox*>().isEmpty());
    QStringList texts;
    for (const ClampedLabel* label : editor->findChildren<ClampedLabel*>()) {
        texts << label->text();
    }
    // The notice appears among the editor's labels in place of any input control.
    EXPECT_TRUE(texts.contains(QStringLiteral("Not supported in this version.")));
}

} // namespace
} // namespace pallowmere
