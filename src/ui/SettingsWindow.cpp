/*
 * Builds the preferences window and, when the model has an update checker, an About section that
 * mirrors the model's update state. The constructor lays out the version and status values and two
 * buttons, connects AppModel::updateStateChanged to follow() and calls follow() once, so the
 * window starts out current. Both buttons only call into the model, which reports back through
 * that same signal. Without an update checker the constructor returns early: the value labels and
 * buttons stay null, and follow() is neither connected nor called.
 */
#include "ui/SettingsWindow.h"

#include "app/AppModel.h"
#include "ui/Buttons.h"
#include "ui/ClampedLabel.h"
#include "ui/Theme.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <limits>

namespace pallowmere {

namespace {

const QString settingsTitle = QStringLiteral("Preferences");
const QString aboutTitle = QStringLiteral("About");
const QString versionLabel = QStringLiteral("Version");
const QString updatesLabel = QStringLiteral("Updates");
const QString checkForUpdatesText = QStringLiteral("Check for Updates…");
const QString checkingText = QStringLiteral("Checking…");
const QString showUpdateText = QStringLiteral("Show Update…");
const QString explanation = QStringLiteral(
    "Checking only compares version numbers. Pallowmere never downloads or installs an update by itself.");

// Applied to all four sides of the window's layout.
constexpr int padding = 20;

// One line at most; the row's label becomes the accessible description, so the value is announced
// together with what it is.
ClampedLabel* makeValue(const QString& objectName, const QString& accessibleName)
{
    auto* value = new ClampedLabel(QString(), 1);
    value->setObjectName(objectName);
    value->setAccessibleDescription(accessibleName);
    return value;
}

} // namespace

SettingsWindow::SettingsWindow(AppModel& model, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , model_(model)
{
    setObjectName(QStringLiteral("settingsWindow"));
    setAccessibleName(settingsTitle);
    setWindowTitle(settingsTitle);
    // Only the width is fixed here; showAndRaise fixes the height from heightForWidth at this
    // width.
    setFixedWidth(fixedWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);

    // The shortcut is parented to the window, so Escape closes it only while it has focus.
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);

    // A window without an update checker gets only a stretch, keeping the fixed width with no
    // content.
    if (!model_.hasUpdateChecker()) {
        layout->addStretch();
        return;
    }

    auto* about = new QGroupBox(aboutTitle);
    about->setObjectName(QStringLiteral("aboutSection"));
    about->setAccessibleName(aboutTitle);
    auto* form = new QFormLayout(about);
    version_ = makeValue(QStringLiteral("appVersion"), versionLabel);
    status_ = makeValue(QStringLiteral("updateStatus"), updatesLabel);
    form->addRow(versionLabel, version_);
    form->addRow(updatesLabel, status_);

    checkForUpdates_ = makeButton(checkForUpdatesText, QStringLiteral("checkForUpdatesButton"), about);
    // The check reports through the model; the button does not wait for it.
    connect(checkForUpdates_, &QPushButton::clicked, this, [this] { model_.checkForUpdatesNow(); });
    // Visible only while the model reports an available update; follow() decides that.
    showUpdate_ = makeButton(showUpdateText, QStringLiteral("showUpdateButton"), about);
    connect(showUpdate_, &QPushButton::clicked, this, [this] { model_.showUpdateStatus(); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(checkForUpdates_);
    buttons->addWidget(showUpdate_);
    buttons->addStretch();
    form->addRow(buttons);

    // The maximum line count means the caption is never clamped and wraps to its full length.
    auto* caption = new ClampedLabel(explanation, std::numeric_limits<int>::max());
    caption->setObjectName(QStringLiteral("updateCheckExplanation"));
    caption->setFont(Theme::font(TextStyle::small));
    caption->setInk(TextInk::dimmed);
    form->addRow(caption);
    layout->addWidget(about);

    // Connected before the first follow(), so a state change after construction is not missed.
    connect(&model_, &AppModel::updateStateChanged, this, &SettingsWindow::follow);
    follow();
}

void SettingsWindow::showAndRaise(const QWidget* over)
{
    // The height follows the content at the fixed width.
    setFixedHeight(heightForWidth(fixedWidth));
    // Opened from a window, it opens over that window's middle, where the user is looking.
    if (over != nullptr && !isVisible()) {
        // Each dimension takes the larger of the frame size and the widget size, so a frame that
        // has not been measured yet is still centred by at least the client size.
        QRect placed(QPoint(0, 0), frameGeometry().size().expandedTo(size()));
        placed.moveCenter(over->frameGeometry().center());
        move(placed.topLeft());
    }
    show();
    // Raising and activating bring an open window to the front and give it the keyboard.
    raise();
    activateWindow();
}

void SettingsWindow::follow()
{
    version_->setText(model_.appVersion());
    status_->setText(model_.updateStatusText());
    // While a manual check runs, the button reads "Checking…" and is disabled, so a second check
    // cannot start; the accessible name follows the visible text.
    const bool checking = model_.isManualUpdateCheckRunning();
    checkForUpdates_->setText(checking ? checkingText : checkForUpdatesText);
    checkForUpdates_->setAccessibleName(checkForUpdates_->text());
    checkForUpdates_->setEnabled(!checking);
    // The button is shown only when the model holds an update, whether skipped or not.
    showUpdate_->setVisible(model_.availableUpdate().has_value());
}

} // namespace pallowmere
