/*
 * A window-modal dialog that edits one rule's parameters. The constructor copies the rule and
 * seeds a draft from its parameters, then draws the header and badges. buildForm adds the fields
 * for that rule id, and each field is bound through a pointer-to-member to one draft field that it
 * rewrites on every user edit. "Save" validates the draft and then opens a second window-modal
 * confirmation, worded for court-published or other rules. Confirming validates again and passes
 * the parameters to the model, and the dialog accepts only if that call does not throw. Errors
 * appear in a red label, and the height is refit after each change in content.
 */
#include "ui/ThresholdEditor.h"

#include "app/AppModel.h"
#include "ui/Badge.h"
#include "ui/Buttons.h"
#include "ui/ClampedLabel.h"
#include "ui/Presentation.h"
#include "ui/Theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>
#include <limits>

namespace pallowmere {

namespace {

// The title and footnote pairs are picked once in the constructor by the rule's origin, and they
// are reused by the confirmation.
const QString courtTitle = QStringLiteral("You are changing a threshold published by a court.");
const QString otherTitle = QStringLiteral("Change this threshold in this spec?");
const QString courtFootnote =
    QStringLiteral("This threshold comes from a published court rule. Saving marks the "
                   "rule Edited by you; the original wording stays unchanged.");
const QString otherFootnote = QStringLiteral("Saving marks this rule Edited by you. The original spec is not "
                                             "modified; you can restore the default at any time.");
const QString notSupportedText = QStringLiteral("Not supported in this version.");
const QString cancelText = QStringLiteral("Cancel");
const QString saveText = QStringLiteral("Save");
const QString saveChangeText = QStringLiteral("Save Change");

const QString maxSizeLabel = QStringLiteral("Maximum size (MB)");
const QString noLimitPlaceholder = QStringLiteral("No limit");
const QString sizeHelp = QStringLiteral("Leave empty for no size limit.");
const QString toleranceLabel = QStringLiteral("Tolerance (pt)");
const QString orientationLabel = QStringLiteral("Orientation");
const QString requirePrintLabel = QStringLiteral("Require printing permission");
const QString requireCopyLabel = QStringLiteral("Require copying permission");
const QString encryptionHelp =
    QStringLiteral("Encrypted files are rejected in this version; these permissions are recorded only.");
const QString minCharsLabel = QStringLiteral("Minimum characters per page");
const QString allowBlankLabel = QStringLiteral("Allow blank pages");
const QString requireEmbeddedLabel = QStringLiteral("Fonts must be embedded");
const QString allowAnnotationsLabel = QStringLiteral("Allow annotations");
const QString allowFormFieldsLabel = QStringLiteral("Allow form fields");
const QString requiredFieldsLabel = QStringLiteral("Required fields");
const QString forbiddenFieldsLabel = QStringLiteral("Forbidden fields");
const QString commaSeparatedPlaceholder = QStringLiteral("Comma separated");
const QString maxLengthLabel = QStringLiteral("Maximum length");
const QString forbidSpacesLabel = QStringLiteral("Forbid spaces");
const QString allowedCharsLabel = QStringLiteral("Allowed characters");
const QString minPagesLabel = QStringLiteral("Minimum pages");
const QString maxPagesLabel = QStringLiteral("Maximum pages");
const QString noBoundPlaceholder = QStringLiteral("None");
const QString pagesHelp = QStringLiteral("Leave a field empty for no bound.");

// The sheet's width is fixed; only its height follows the content, through fitHeight.
constexpr int sheetWidth = 460;
constexpr int padding = 22;
constexpr int spacing = 12;
constexpr int numberFieldWidth = 140;
constexpr int listFieldWidth = 220;

// An unlimited line count means the text is never clamped and wraps onto as many lines as it
// needs.
ClampedLabel* makeWrappingLabel(const QString& text, const QFont& font, TextInk ink, QWidget* parent)
{
    return makeClampedLabel(text, std::numeric_limits<int>::max(), font, ink, parent);
}

} // namespace

// The rule is copied, so later changes to the spec on screen do not reach an open editor; the spec
// itself is read only for the source badge.
ThresholdEditor::ThresholdEditor(AppModel& model, const Spec& spec, const SpecRule& rule, QWidget* parent)
    : QDialog(parent)
    , model_(model)
    , rule_(rule)
    , draft_(rule.params)
    , confirmationTitle_(rule.origin == RuleOrigin::court ? courtTitle : otherTitle)
    , footnote_(rule.origin == RuleOrigin::court ? courtFootnote : otherFootnote)
{
    const QString code = QString::fromUtf8(shortCode(rule.id));
    // The "code · title" text serves as the window title, the accessible name and the visible
    // heading.
    const QString header =
        code + QStringLiteral(" \u00b7 ") + QString::fromStdString(Presentation::title(rule.id));
    setObjectName(QStringLiteral("thresholdEditor"));
    setWindowTitle(header);
    setAccessibleName(header);
    // Window modality blocks input to the parent window only, not the whole application.
    setWindowModality(Qt::WindowModal);

    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(padding, padding, padding, padding);
    layout_->setSpacing(spacing);

    layout_->addWidget(
        makeWrappingLabel(header, Theme::font(TextStyle::title, QFont::Bold), TextInk::normal, this));

    auto* badges = new QHBoxLayout;
    badges->setSpacing(6);
    badges->addWidget(makeSeverityBadge(rule.severity, this));
    badges->addWidget(makeSourceBadge(QString::fromStdString(Presentation::sourceBadge(rule, spec)), this));
    if (rule.userModified) {
        badges->addWidget(makeEditedByYouBadge(this));
    }
    badges->addStretch();
    layout_->addLayout(badges);

    buildForm();

    // The error label starts hidden and takes no height until showError gives it text.
    error_ = makeWrappingLabel(QString(), Theme::font(TextStyle::compact), TextInk::red, this);
    error_->setObjectName(QStringLiteral("thresholdError"));
    error_->hide();
    layout_->addWidget(error_);

    auto* footnoteLabel = makeWrappingLabel(footnote_, Theme::font(TextStyle::small), TextInk::dimmed, this);
    footnoteLabel->setObjectName(QStringLiteral("thresholdFootnote"));
    layout_->addWidget(footnoteLabel);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    // Return must press "Save" even while "Cancel" has the focus.
    auto* cancel = makeButton(cancelText, QStringLiteral("cancelButton"), this);
    auto* saveButton = new QPushButton(saveText, this);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    saveButton->setAccessibleName(saveText);
    saveButton->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(saveButton);
    layout_->addLayout(buttons);
    // "Cancel" rejects at once, so nothing from the draft reaches the model.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(saveButton, &QPushButton::clicked, this, &ThresholdEditor::requestSave);
    // Sized after every row exists, since the height is computed from the finished layout.
    fitHeight();
}

// The field starts with the draft's string and writes each user edit back as raw text. textEdited
// does not fire for programmatic changes, and turning the text into numbers is left to the draft
// when it is validated.
void ThresholdEditor::addTextField(const QString& label, const QString& placeholder, int width,
                                   std::string RuleThresholdDraft::*field, const QString& name)
{
    auto* row = new QHBoxLayout;
    auto* caption = new QLabel(label, this);
    caption->setTextFormat(Qt::PlainText);
    auto* edit = new QLineEdit(QString::fromStdString(draft_.*field), this);
    edit->setObjectName(name);
    edit->setAccessibleName(label);
    edit->setPlaceholderText(placeholder);
    edit->setFixedWidth(width);
    caption->setBuddy(edit);
    connect(edit, &QLineEdit::textEdited, this,
            [this, field](const QString& text) { draft_.*field = text.toStdString(); });
    row->addWidget(caption);
    row->addWidget(edit);
    row->addStretch();
    layout_->addLayout(row);
}

// setChecked runs before the connection, so filling in the initial state does not write back to
// the draft.
void ThresholdEditor::addCheckBox(const QString& label, bool RuleThresholdDraft::*field, const QString& name)
{
    auto* box = new QCheckBox(label, this);
    box->setObjectName(name);
    box->setAccessibleName(label);
    box->setChecked(draft_.*field);
    connect(box, &QCheckBox::toggled, this, [this, field](bool checked) { draft_.*field = checked; });
    layout_->addWidget(box);
}

// Each option keeps its enum value as int item data, which is cast back when the selection
// changes. If the draft's value matches no option, the combo box stays on its first item while the
// draft keeps its own value until the user picks one.
template <typename Enum>
void ThresholdEditor::addPicker(const QString& label, Enum RuleThresholdDraft::*field,
                                std::initializer_list<std::pair<QString, Enum>> options, const QString& name)
{
    auto* row = new QHBoxLayout;
    auto* caption = new QLabel(label, this);
    caption->setTextFormat(Qt::PlainText);
    auto* picker = new QComboBox(this);
    picker->setObjectName(name);
    picker->setAccessibleName(label);
    for (const auto& [text, value] : options) {
        picker->addItem(text, static_cast<int>(value));
        if (value == draft_.*field) {
            picker->setCurrentIndex(picker->count() - 1);
        }
    }
    caption->setBuddy(picker);
    connect(picker, &QComboBox::currentIndexChanged, this, [this, picker, field](int index) {
        draft_.*field = static_cast<Enum>(picker->itemData(index).toInt());
    });
    row->addWidget(caption);
    row->addWidget(picker);
    row->addStretch();
    layout_->addLayout(row);
}

void ThresholdEditor::addHelpText(const QString& text)
{
    layout_->addWidget(makeWrappingLabel(text, Theme::font(TextStyle::smallest), TextInk::dimmed, this));
}

// averagePageSize and pdfa get a notice and no fields, so their draft stays equal to the rule's
// parameters; saving them still goes through validation and confirmation.
void ThresholdEditor::buildForm()
{
    using Draft = RuleThresholdDraft;
    switch (rule_.id) {
    case RuleID::fileSize:
        addTextField(maxSizeLabel, noLimitPlaceholder, numberFieldWidth, &Draft::maxBytesMB,
                     QStringLiteral("maxBytesMB"));
        addHelpText(sizeHelp);
        break;
    case RuleID::averagePageSize:
    case RuleID::pdfa:
        layout_->addWidget(
            makeWrappingLabel(notSupportedText, Theme::font(TextStyle::body), TextInk::dimmed, this));
        break;
    case RuleID::pageGeometry:
        // Placeholder texts appear only in an empty field and are never written into the draft.
        addTextField(toleranceLabel, QStringLiteral("2"), numberFieldWidth, &Draft::tolerancePt,
                     QStringLiteral("tolerancePt"));
        addPicker<PageOrientation>(orientationLabel, &Draft::orientation,
                                   {{QStringLiteral("Any"), PageOrientation::any},
                                    {QStringLiteral("Portrait"), PageOrientation::portrait},
                                    {QStringLiteral("Landscape"), PageOrientation::landscape}},
                                   QStringLiteral("orientation"));
        break;
    case RuleID::encryption:
        addCheckBox(requirePrintLabel, &Draft::encryptionRequirePrint,
                    QStringLiteral("encryptionRequirePrint"));
        addCheckBox(requireCopyLabel, &Draft::encryptionRequireCopy, QStringLiteral("encryptionRequireCopy"));
        addHelpText(encryptionHelp);
        break;
    case RuleID::textLayer:
        addTextField(minCharsLabel, QStringLiteral("1"), numberFieldWidth, &Draft::minCharsPerPage,
                     QStringLiteral("minCharsPerPage"));
        addCheckBox(allowBlankLabel, &Draft::allowBlankPages, QStringLiteral("allowBlankPages"));
        break;
    case RuleID::fonts:
        addCheckBox(requireEmbeddedLabel, &Draft::requireEmbedded, QStringLiteral("requireEmbedded"));
        break;
    case RuleID::annotations:
        addCheckBox(allowAnnotationsLabel, &Draft::allowAnnotations, QStringLiteral("allowAnnotations"));
        addCheckBox(allowFormFieldsLabel, &Draft::allowFormFields, QStringLiteral("allowFormFields"));
        break;
    case RuleID::metadata:
        addTextField(requiredFieldsLabel, commaSeparatedPlaceholder, listFieldWidth, &Draft::requireFields,
                     QStringLiteral("requireFields"));
        addTextField(forbiddenFieldsLabel, commaSeparatedPlaceholder, listFieldWidth, &Draft::forbidFields,
                     QStringLiteral("forbidFields"));
        break;
    case RuleID::fileName:
        addTextField(maxLengthLabel, QStringLiteral("120"), numberFieldWidth, &Draft::maxLength,
                     QStringLiteral("maxLength"));
        addCheckBox(forbidSpacesLabel, &Draft::forbidSpaces, QStringLiteral("forbidSpaces"));
        addPicker<AllowedChars>(allowedCharsLabel, &Draft::allowedChars,
                                {{QStringLiteral("Unicode"), AllowedChars::unicode},
                                 {QStringLiteral("Latin-1"), AllowedChars::latin1},
                                 {QStringLiteral("ASCII"), AllowedChars::ascii}},
                                QStringLiteral("allowedChars"));
        break;
    case RuleID::pages:
        addTextField(minPagesLabel, noBoundPlaceholder, numberFieldWidth, &Draft::minPages,
                     QStringLiteral("minPages"));
        addTextField(maxPagesLabel, noBoundPlaceholder, numberFieldWidth, &Draft::maxPages,
                     QStringLiteral("maxPages"));
        addHelpText(pagesHelp);
        break;
    }
}

// A hidden label reports no error, whatever text it still holds.
QString ThresholdEditor::errorText() const
{
    return error_->isHidden() ? QString() : error_->text();
}

// The draft converts itself against the rule id and the current parameters. A failure shows its
// message and yields nothing, while a success leaves any earlier error on screen for the caller to
// clear.
std::optional<RuleParams> ThresholdEditor::validatedParams()
{
    auto result = draft_.params(rule_.id, rule_.params);
    if (const auto* error = std::get_if<RuleThresholdError>(&result)) {
        showError(QString::fromStdString(error->what()));
        return std::nullopt;
    }
    return std::get<RuleParams>(std::move(result));
}

void ThresholdEditor::showError(const QString& text)
{
    error_->setText(text);
    // Empty text hides the label so it stops taking height; fitHeight then shrinks or grows the
    // sheet to match.
    error_->setVisible(!text.isEmpty());
    fitHeight();
}

void ThresholdEditor::fitHeight()
{
    // A window's layout leaves wrapped texts out of its minimum height, so the sheet asks for it itself.
    layout_->activate();
    // A fixed size keeps the user from resizing the sheet, and the height is whatever the layout
    // needs at 460 pixels wide.
    setFixedSize(sheetWidth, layout_->totalHeightForWidth(sheetWidth));
}

void ThresholdEditor::requestSave()
{
    // A draft that fails validation keeps the editor open with its error, and no confirmation is
    // shown.
    if (!validatedParams()) {
        return;
    }
    showError(QString());
    // The parameters are validated again on "Save Change"; the dialog opens for an unchanged draft too.
    confirmation_ = new QMessageBox(this);
    confirmation_->setObjectName(QStringLiteral("confirmThresholdChange"));
    confirmation_->setWindowModality(Qt::WindowModal);
    confirmation_->setIcon(QMessageBox::Question);
    confirmation_->setTextFormat(Qt::PlainText);
    confirmation_->setWindowTitle(confirmationTitle_);
    confirmation_->setText(confirmationTitle_);
    confirmation_->setInformativeText(footnote_);
    QPushButton* saveChange = confirmation_->addButton(saveChangeText, QMessageBox::AcceptRole);
    saveChange->setObjectName(QStringLiteral("saveChangeButton"));
    saveChange->setAccessibleName(saveChangeText);
    QPushButton* cancel = confirmation_->addButton(cancelText, QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelChangeButton"));
    cancel->setAccessibleName(cancelText);
    confirmation_->setDefaultButton(saveChange);
    confirmation_->setEscapeButton(cancel);
    // The box is captured by value so the member can be cleared before the box is deleted. Only a
    // click on "Save Change" counts as confirmed; "Cancel", Escape or closing the box does
    // nothing.
    connect(confirmation_, &QMessageBox::finished, this, [this, box = confirmation_, saveChange] {
        const bool confirmed = box->clickedButton() == saveChange;
        confirmation_ = nullptr;
        box->deleteLater();
        if (confirmed) {
            save();
        }
    });
    // open() returns at once, and the answer arrives through the finished connection above.
    confirmation_->open();
}

void ThresholdEditor::save()
{
    // Reached only from a confirmed "Save Change"; if the draft no longer validates, the editor
    // stays open with the error shown.
    const auto params = validatedParams();
    if (!params) {
        return;
    }
    try {
        // Any std::exception from the model is shown in the error label instead of closing the
        // dialog.
        model_.updateThreshold(rule_.id, *params);
    } catch (const std::exception& error) {
        // The editor stays open with the draft as typed, so the save can be tried again.
        showError(QString::fromStdString(error.what()));
        return;
    }
    // Accepting closes the editor only after the model has taken the new parameters.
    accept();
}

} // namespace pallowmere
