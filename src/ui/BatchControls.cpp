/*
 * Builds the batch toolbar: a row of buttons, a subfolder toggle and the chosen folder, above a
 * status line with a progress bar, the model's message and the last finished file. The buttons get
 * their behaviour and enabled state from CommandActions, while the toggle writes straight to the
 * model. refresh reads the running state, folder, progress and file name from the model and sets
 * every control from them, so the widget keeps no state of its own.
 */
#include "ui/BatchControls.h"

#include "app/AppModel.h"
#include "ui/Buttons.h"
#include "ui/ClampedLabel.h"
#include "ui/CommandActions.h"
#include "ui/Icons.h"
#include "ui/Theme.h"

#include <QCheckBox>
#include <QFile>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace pallowmere {

namespace {

const QString chooseFolderText = QStringLiteral("Choose Folder\u2026");
const QString addFilesText = QStringLiteral("Add Files\u2026");
const QString includeSubfoldersText = QStringLiteral("Include subfolders");
const QString noFolderText = QStringLiteral("Drop PDFs or a folder here");
const QString cancelText = QStringLiteral("Cancel");
const QString runCheckText = QStringLiteral("Run Check");
const QString checkingText = QStringLiteral("Checking\u2026");
const QString exportReceiptText = QStringLiteral("Export Receipt");
const QString showInFolderText = QStringLiteral("Show in Folder");
const QString lastFinishedPrefix = QStringLiteral("\u00b7 Last finished: ");

// The model's 0-to-1 fraction is scaled to this many steps, so the bar moves in tenths of a
// percent.
constexpr int progressSteps = 1000;
constexpr int progressWidth = 140;

ClampedLabel* makeStatusLabel(const QString& name, int maxLines, Qt::TextElideMode elideMode, TextInk ink,
                              QWidget* parent)
{
    auto* label = new ClampedLabel(QString(), maxLines, elideMode, parent);
    label->setObjectName(name);
    label->setFont(Theme::font(TextStyle::compact));
    label->setInk(ink);
    return label;
}

// Keeps the accessible name in step with a label that changes.
void setText(QPushButton& button, const QString& text)
{
    button.setText(text);
    button.setAccessibleName(text);
}

} // namespace

BatchControls::BatchControls(AppModel& model, const CommandActions& commands, QWidget* parent)
    : QWidget(parent)
    , model_(model)
{
    setObjectName(QStringLiteral("batchControls"));

    chooseFolder_ = makeButton(chooseFolderText, QStringLiteral("chooseFolderButton"), this);
    addFiles_ = makeButton(addFilesText, QStringLiteral("addFilesButton"), this);
    includeSubfolders_ = new QCheckBox(includeSubfoldersText, this);
    includeSubfolders_->setObjectName(QStringLiteral("includeSubfoldersToggle"));
    includeSubfolders_->setAccessibleName(includeSubfoldersText);
    folderText_ = new ClampedLabel(noFolderText, 1, Qt::ElideMiddle, this);
    folderText_->setObjectName(QStringLiteral("folderText"));
    folderText_->setInk(TextInk::dimmed);
    // Ignored horizontally, so a long path never widens the row, and middle elision keeps both the
    // start of the path and its end.
    folderText_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    cancel_ = makeButton(cancelText, QStringLiteral("cancelButton"), this);
    runCheck_ = makeButton(runCheckText, QStringLiteral("runCheckButton"), this);
    exportReceipt_ = makeButton(exportReceiptText, QStringLiteral("exportReceiptButton"), this);
    exportReceipt_->setIcon(Icons::exportReceipt());
    showInFolder_ = makeButton(showInFolderText, QStringLiteral("showInFolderButton"), this);

    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("statusProgress"));
    progress_->setAccessibleName(QStringLiteral("Progress"));
    progress_->setRange(0, progressSteps);
    progress_->setTextVisible(false);
    progress_->setFixedWidth(progressWidth);
    // The model's messages are whole sentences: they wrap rather than lose their middle.
    statusText_ = makeStatusLabel(QStringLiteral("statusText"), 3, Qt::ElideRight, TextInk::dimmed, this);
    lastFinished_ =
        makeStatusLabel(QStringLiteral("lastFinishedText"), 1, Qt::ElideMiddle, TextInk::faint, this);
    // The file name takes only the width the status leaves, so the status wraps only when the whole
    // line is too narrow for it, never to make room for a name.
    lastFinished_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto* controls = new QHBoxLayout;
    controls->setContentsMargins(18, 10, 18, 10);
    controls->setSpacing(10);
    controls->addWidget(chooseFolder_);
    controls->addWidget(addFiles_);
    controls->addWidget(includeSubfolders_);
    controls->addWidget(folderText_, 1, Qt::AlignVCenter);
    controls->addWidget(cancel_);
    controls->addWidget(runCheck_);
    controls->addWidget(exportReceipt_);
    controls->addWidget(showInFolder_);

    auto* status = new QHBoxLayout;
    status->setContentsMargins(18, 0, 18, 8);
    status->setSpacing(8);
    status->addWidget(progress_);
    status->addWidget(statusText_, 0, Qt::AlignVCenter);
    status->addWidget(lastFinished_, 1, Qt::AlignVCenter);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(controls);
    layout->addLayout(status);

    // Each button is bound to its action, while the toggle has no action and goes straight to the
    // model's setter.
    CommandActions::bind(chooseFolder_, commands.chooseFolder());
    CommandActions::bind(addFiles_, commands.addFiles());
    CommandActions::bind(cancel_, commands.cancelRun());
    CommandActions::bind(runCheck_, commands.runCheck());
    CommandActions::bind(exportReceipt_, commands.exportReceipt());
    CommandActions::bind(showInFolder_, commands.revealReceipt());
    connect(includeSubfolders_, &QCheckBox::toggled, &model_, &AppModel::setIncludeSubfolders);

    // Sets up the first paint to match the model.
    refresh();
}

QList<QWidget*> BatchControls::focusOrder() const
{
    // Only controls that take input are listed; labels and the progress bar are left out.
    return {chooseFolder_, addFiles_, includeSubfolders_, cancel_, runCheck_, exportReceipt_, showInFolder_};
}

void BatchControls::refresh()
{
    const bool running = model_.isRunning();
    // The subfolder choice stays locked while a run is in progress.
    includeSubfolders_->setEnabled(!running);
    {
        // Blocks toggled while the box is set from the model, so the value is not written back to
        // it.
        const QSignalBlocker blocker(includeSubfolders_);
        includeSubfolders_->setChecked(model_.includeSubfolders());
    }
    const auto& folder = model_.folderPath();
    // The path's bytes are turned into text with Qt's file name decoding.
    folderText_->setText(folder ? QFile::decodeName(QByteArray::fromStdString(folder->string()))
                                : noFolderText);
    cancel_->setVisible(running);
    setText(*runCheck_, running ? checkingText : runCheckText);
    // Show in Folder appears only once the model holds a receipt path.
    showInFolder_->setVisible(model_.lastReceiptPath().has_value());

    progress_->setVisible(running);
    // Rounded rather than truncated: a fraction of 0.4567 becomes 457 of 1000.
    progress_->setValue(static_cast<int>(std::lround(model_.progressFraction() * progressSteps)));
    statusText_->setText(model_.progressText());
    lastFinished_->setVisible(!model_.currentFileName().isEmpty());
    lastFinished_->setText(lastFinishedPrefix + model_.currentFileName());
}

} // namespace pallowmere
