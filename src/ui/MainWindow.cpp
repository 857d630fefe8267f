#include "ui/MainWindow.h"

#include "app/AppModel.h"
#include "ui/BatchControls.h"
#include "ui/CommandActions.h"
#include "ui/Divider.h"
#include "ui/MenuCommands.h"
#include "ui/PreRunArea.h"
#include "ui/ResultsArea.h"
#include "ui/ShownText.h"
#include "ui/SpecCard.h"
#include "ui/SpecChooser.h"
#include "ui/SpecDetailView.h"
#include "ui/Theme.h"
#include "ui/UpdateOverlay.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace pallowmere {

namespace {

const QString alertTitle = QStringLiteral("Pallowmere");
const QString alertButtonText = QStringLiteral("OK");
const QString duplicateTitle = QStringLiteral("A spec with this id already exists.");
const QString duplicateMessage = QStringLiteral("%1 uses the id %2.");
const QString replaceLocalSpecText = QStringLiteral("Replace Local Spec");
const QString saveAsCopyText = QStringLiteral("Save as Copy");
const QString cancelText = QStringLiteral("Cancel");

// Opened on a laptop screen the window takes the screen's height, less room for its title bar, so the
// results list and the detail pane get every row the screen can give; a larger screen gets the roomy
// preferred size. It never opens below the size its sections need, which is also its minimum.
constexpr QSize minimumContentSize(1000, 680);
constexpr QSize preferredSize(1200, 880);
constexpr double largestScreenWidthShare = 0.9;
constexpr int titleBarAllowance = 40;

// A dashed accent outline over the whole content while files hover over the window; clicks and drags
// pass through it.
class DropHighlight final : public QWidget
{
public:
    explicit DropHighlight(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("dropHighlight"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        constexpr double inset = 8;
        constexpr double radius = 10;
        constexpr double lineWidth = 2;
        constexpr double dashLength = 6;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(Theme::accent(palette()), lineWidth, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
        // Dash lengths are counted in line widths.
        pen.setDashPattern({dashLength / lineWidth, dashLength / lineWidth});
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), radius, radius);
    }
};

// The main area fills the height the sections above leave. Asked for a height for its width or for its
// sizes, a stack answers for its tallest screen, shown or not, and so would squeeze the spec cards above:
// only the shown screen counts.
class MainArea final : public QStackedWidget
{
public:
    explicit MainArea(QWidget* parent)
        : QStackedWidget(parent)
    {
        connect(this, &QStackedWidget::currentChanged, this, &QWidget::updateGeometry);
    }

    bool hasHeightForWidth() const override { return false; }
    QSize sizeHint() const override
    {
        const QWidget* shown = currentWidget();
        return shown != nullptr ? shown->sizeHint() : QStackedWidget::sizeHint();
    }
    QSize minimumSizeHint() const override
    {
        const QWidget* shown = currentWidget();
        return shown != nullptr ? shown->minimumSizeHint() : QStackedWidget::minimumSizeHint();
    }
};

QMessageBox* makeMessageBox(const QString& name, QWidget* parent)
{
    auto* box = new QMessageBox(parent);
    box->setObjectName(name);
    box->setWindowTitle(alertTitle);
    box->setWindowModality(Qt::WindowModal);
    // Messages carry names from files and specs; they are never read as HTML.
    box->setTextFormat(Qt::PlainText);
    return box;
}

} // namespace

MainWindow::MainWindow(AppModel& model, DesktopServices& desktop, QWidget* parent)
    : QMainWindow(parent)
    , model_(model)
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(alertTitle);
    setAcceptDrops(true);

    root_ = new QWidget(this);
    root_->setObjectName(QStringLiteral("windowContent"));
    root_->setMinimumSize(minimumContentSize);
    // One action per command, for the menus, the buttons and the window's shortcuts.
    commands_ = new CommandActions(model_, this);
    addActions(commands_->all());
    chooser_ = new SpecChooser(model_, root_);
    controls_ = new BatchControls(model_, *commands_, root_);
    mainArea_ = new MainArea(root_);
    mainArea_->setObjectName(QStringLiteral("mainArea"));
    specDetailScreen_ = new SpecDetailView(model_, desktop, mainArea_);
    resultsArea_ = new ResultsArea(model_, mainArea_);
    preRunArea_ = new PreRunArea(model_, mainArea_);
    mainArea_->addWidget(specDetailScreen_);
    mainArea_->addWidget(resultsArea_);
    mainArea_->addWidget(preRunArea_);

    auto* layout = new QVBoxLayout(root_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(chooser_);
    layout->addWidget(new Divider(root_));
    layout->addWidget(controls_);
    layout->addWidget(new Divider(root_));
    layout->addWidget(mainArea_, 1);
    setCentralWidget(root_);

    dropHighlight_ = new DropHighlight(root_);
    root_->installEventFilter(this);
    updateOverlay_ = new UpdateOverlay(model_, root_);
    menus_ = new MenuCommands(model_, *commands_, menuBar());
    connect(menus_, &MenuCommands::settingsWindowRequested, this, &MainWindow::settingsWindowRequested);
    connect(specDetailScreen_, &SpecDetailView::importRequested, commands_->importSpec(), &QAction::trigger);
    connect(specDetailScreen_, &SpecDetailView::exportRequested, commands_->exportSpec(), &QAction::trigger);

    connect(&model_, &AppModel::changed, this, &MainWindow::refresh);
    connect(chooser_, &SpecChooser::cardsChanged, this, &MainWindow::updateTabOrder);
    updateTabOrder();
    refresh();
    const QScreen* shownOn = screen();
    resize(openingSize(shownOn != nullptr ? shownOn->availableGeometry().size() : preferredSize)
               .expandedTo(minimumSizeHint()));
}

QSize MainWindow::openingSize(const QSize& screenRoom)
{
    const QSize room(static_cast<int>(screenRoom.width() * largestScreenWidthShare),
                     screenRoom.height() - titleBarAllowance);
    return preferredSize.boundedTo(room);
}

void MainWindow::refresh()
{
    chooser_->refresh();
    controls_->refresh();
    preRunArea_->refresh();
    showMainArea();
    followDuplicateImport();
    followErrorMessage();
}

void MainWindow::showMainArea()
{
    if (model_.detailSpec()) {
        mainArea_->setCurrentWidget(specDetailScreen_);
    } else if (model_.summary()) {
        mainArea_->setCurrentWidget(resultsArea_);
    } else {
        mainArea_->setCurrentWidget(preRunArea_);
    }
}

void MainWindow::followDuplicateImport()
{
    const auto& pending = model_.pendingSpecImport();
    if (!pending) {
        if (duplicateDialog_ != nullptr) {
            // Settled in another window: close without asking the model again.
            QMessageBox* dialog = std::exchange(duplicateDialog_, nullptr);
            dialog->disconnect(this);
            dialog->close();
            dialog->deleteLater();
        }
        return;
    }
    const QString message = duplicateMessage.arg(shownLine(pending->specName), shownLine(pending->specID));
    if (duplicateDialog_ == nullptr) {
        openDuplicateDialog(message);
    } else {
        duplicateDialog_->setInformativeText(message);
    }
}

void MainWindow::openDuplicateDialog(const QString& message)
{
    QMessageBox* dialog = makeMessageBox(QStringLiteral("duplicateSpecDialog"), this);
    dialog->setText(duplicateTitle);
    dialog->setInformativeText(message);
    // QMessageBox gives its text format to the main label only; the message names a spec from a file.
    if (auto* informative = dialog->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
        informative->setTextFormat(Qt::PlainText);
    }
    QPushButton* replace = dialog->addButton(replaceLocalSpecText, QMessageBox::AcceptRole);
    replace->setObjectName(QStringLiteral("replaceLocalSpecButton"));
    QPushButton* copy = dialog->addButton(saveAsCopyText, QMessageBox::AcceptRole);
    copy->setObjectName(QStringLiteral("saveAsCopyButton"));
    QPushButton* cancel = dialog->addButton(cancelText, QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelImportButton"));
    dialog->setEscapeButton(cancel);
    // Return never replaces a spec by accident.
    dialog->setDefaultButton(cancel);
    connect(dialog, &QMessageBox::finished, this, [this, dialog, replace, copy] {
        const QAbstractButton* chosen = dialog->clickedButton();
        duplicateDialog_ = nullptr;
        dialog->deleteLater();
        // The choice runs first: clearing the pending import before it would lose the import.
        if (chosen == replace) {
            model_.replaceLocalSpec();
        } else if (chosen == copy) {
            model_.saveImportAsCopy();
        }
        model_.cancelPendingImport();
    });
    duplicateDialog_ = dialog;
    dialog->open();
}

void MainWindow::followErrorMessage()
{
    const auto& message = model_.errorMessage();
    if (!message) {
        if (errorAlert_ != nullptr) {
            QMessageBox* alert = std::exchange(errorAlert_, nullptr);
            alert->disconnect(this);
            alert->close();
            alert->deleteLater();
        }
        return;
    }
    // The duplicate-spec question comes first; the alert follows once it is answered.
    if (errorAlert_ == nullptr && duplicateDialog_ != nullptr) {
        return;
    }
    if (errorAlert_ == nullptr) {
        openErrorAlert();
    }
    // A new message replaces the shown one; no second alert is stacked.
    errorAlert_->setText(shownLine(*message));
}

void MainWindow::openErrorAlert()
{
    QMessageBox* alert = makeMessageBox(QStringLiteral("errorAlert"), this);
    QPushButton* ok = alert->addButton(alertButtonText, QMessageBox::AcceptRole);
    ok->setObjectName(QStringLiteral("errorAlertOKButton"));
    alert->setDefaultButton(ok);
    alert->setEscapeButton(ok);
    // However it closes, the message is gone.
    connect(alert, &QMessageBox::finished, this, [this, alert] {
        errorAlert_ = nullptr;
        alert->deleteLater();
        model_.setErrorMessage(std::nullopt);
    });
    errorAlert_ = alert;
    alert->open();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    // The highlight shows even when the drop will be refused.
    if (event->mimeData()->hasUrls()) {
        setDropTarget(true);
        event->acceptProposedAction();
    }
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    }
}

void MainWindow::dragLeaveEvent(QDragLeaveEvent* event)
{
    setDropTarget(false);
    event->accept();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    setDropTarget(false);
    if (model_.isRunning() || model_.hasResults()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // All items at once, in drop order; the model scans the folders among them.
    model_.addDroppedURLs(event->mimeData()->urls());
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == root_ && event->type() == QEvent::Resize) {
        dropHighlight_->setGeometry(root_->rect());
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::setDropTarget(bool isTarget)
{
    isDropTarget_ = isTarget;
    dropHighlight_->setVisible(isTarget);
    if (isTarget) {
        dropHighlight_->raise();
    }
}

// Cards first, then the controls, whatever order the cards were made in.
void MainWindow::updateTabOrder()
{
    QList<QWidget*> chain{chooser_->showCardsButton()};
    for (SpecCard* card : chooser_->cards()) {
        chain.append(card);
    }
    chain.append(controls_->focusOrder());
    for (qsizetype index = 1; index < chain.size(); ++index) {
        setTabOrder(chain[index - 1], chain[index]);
    }
}

} // namespace pallowmere
