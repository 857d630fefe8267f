/*
 * Shows the next batch's files before results exist, and the running batch's progress, by
 * mirroring AppModel. refresh reads the model's files, running state and progress, then shows
 * either the empty-state invitation or the file box. No removal edits the list here. The row ⊗
 * buttons, the Delete/Backspace action and Remove All all ask the model, and the rows change only
 * when refresh next sees the model's new list. The local FileListModel holds a copy of the model's
 * paths, so refresh can tell whether the rows must be set again.
 */
#include "ui/PreRunArea.h"

#include "app/AppModel.h"
#include "base/NumberText.h"
#include "ui/Buttons.h"
#include "ui/ClampedLabel.h"
#include "ui/FileListModel.h"
#include "ui/FileListView.h"
#include "ui/FileRowDelegate.h"
#include "ui/Icons.h"
#include "ui/RoundedPanel.h"
#include "ui/Theme.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace pallowmere {

namespace {

const QString emptyStateText = QStringLiteral("Choose a folder or drop PDFs to begin.");
const QString readySuffix = QStringLiteral(" PDF files ready. Click Run Check.");
const QString removeAllText = QStringLiteral("Remove All");
const QString lastFinishedPrefix = QStringLiteral("Last finished: ");
const QString startingText = QStringLiteral("Starting\u2026");
const QString removalHint =
    QStringLiteral("Remove a file with the \u2297 button, then add more files or another folder.");
const QString removeFileText = QStringLiteral("Remove File");

constexpr int emptyStateIconSize = 42;
// Opacity at which the empty-state icon is painted.
constexpr double faintOpacity = 0.4;
constexpr int boxPadding = 14;
constexpr int maximumBoxWidth = 680;
constexpr int maximumListHeight = 260;
constexpr int minimumListHeight = 100;
// The progress bar runs from 0 to this, so a fraction of 0.4567 shows as 457 steps, finer than
// whole percents.
constexpr int progressSteps = 1000;
// Far above the stretches beside the box, so the box takes the width up to its maximum.
constexpr int wholeWidth = 1000;
constexpr double cornerRadius = 8;

ClampedLabel* makeLabel(const QString& name, TextStyle style, QFont::Weight weight, TextInk ink,
                        Qt::TextElideMode elideMode, QWidget* parent)
{
    // Middle-elided labels get one line and all others two. The last-finished file name is
    // middle-elided, so both the start and the end of a long name stay visible.
    auto* label = new ClampedLabel(QString(), elideMode == Qt::ElideMiddle ? 1 : 2, elideMode, parent);
    label->setObjectName(name);
    label->setFont(Theme::font(style, weight));
    label->setInk(ink);
    return label;
}

} // namespace

PreRunArea::PreRunArea(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
{
    setObjectName(QStringLiteral("preRunArea"));

    emptyState_ = new QWidget(this);
    emptyState_->setObjectName(QStringLiteral("emptyState"));
    emptyStateIcon_ = new QLabel(emptyState_);
    emptyStateIcon_->setAlignment(Qt::AlignCenter);
    // Painted once here, and again by changeEvent on each palette change.
    paintEmptyStateIcon();
    auto* emptyText = new ClampedLabel(emptyStateText, 2, Qt::ElideRight, emptyState_);
    emptyText->setInk(TextInk::dimmed);
    emptyText->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* emptyLayout = new QVBoxLayout(emptyState_);
    emptyLayout->setContentsMargins(0, 0, 0, 0);
    emptyLayout->setSpacing(10);
    emptyLayout->addWidget(emptyStateIcon_, 0, Qt::AlignHCenter);
    emptyLayout->addWidget(emptyText, 0, Qt::AlignHCenter);

    fileBox_ = new RoundedPanel(&RoundedPanel::textBackground, true, cornerRadius, this);
    fileBox_->setObjectName(QStringLiteral("fileBox"));
    fileBox_->setMaximumWidth(maximumBoxWidth);
    headline_ = makeLabel(QStringLiteral("fileBoxHeadline"), TextStyle::heading, QFont::Bold, TextInk::normal,
                          Qt::ElideRight, fileBox_);
    removeAll_ = makeSmallButton(removeAllText, QStringLiteral("removeAllButton"), fileBox_);
    progress_ = new QProgressBar(fileBox_);
    progress_->setObjectName(QStringLiteral("fileBoxProgress"));
    progress_->setAccessibleName(QStringLiteral("Progress"));
    progress_->setRange(0, progressSteps);
    progress_->setTextVisible(false);
    lastFinished_ = makeLabel(QStringLiteral("fileBoxLastFinished"), TextStyle::small, QFont::Normal,
                              TextInk::dimmed, Qt::ElideMiddle, fileBox_);
    hint_ = makeLabel(QStringLiteral("fileBoxHint"), TextStyle::small, QFont::Normal, TextInk::dimmed,
                      Qt::ElideRight, fileBox_);
    hint_->setText(removalHint);

    files_ = new FileListModel(this);
    // Each row's ⊗ button calls back with its row number, which removeRow checks against the
    // current rows.
    rowDelegate_ = new FileRowDelegate([this](int row) { removeRow(row); }, this);
    fileList_ = new FileListView(fileBox_);
    fileList_->setObjectName(QStringLiteral("fileList"));
    fileList_->setAccessibleName(QStringLiteral("Files of the batch"));
    fileList_->setFrameShape(QFrame::NoFrame);
    fileList_->viewport()->setAutoFillBackground(false);
    fileList_->setUniformItemSizes(true);
    fileList_->setSelectionMode(QAbstractItemView::SingleSelection);
    fileList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fileList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fileList_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // Drops belong to the window, which adds the files.
    fileList_->setAcceptDrops(false);
    fileList_->setItemDelegate(rowDelegate_);
    fileList_->setModel(files_);
    // The keyboard's way to the ⊗ button: Delete or Backspace removes the current row's file.
    removeCurrent_ = new QAction(removeFileText, fileList_);
    removeCurrent_->setObjectName(QStringLiteral("removeFileAction"));
    removeCurrent_->setShortcuts({QKeySequence(Qt::Key_Delete), QKeySequence(Qt::Key_Backspace)});
    // A widget shortcut acts only while the file list has focus, so Delete or Backspace pressed
    // elsewhere removes nothing.
    removeCurrent_->setShortcutContext(Qt::WidgetShortcut);
    connect(removeCurrent_, &QAction::triggered, this, [this] {
        // With no current row there is nothing to remove.
        if (fileList_->currentIndex().isValid()) {
            removeRow(fileList_->currentIndex().row());
        }
    });
    fileList_->addAction(removeCurrent_);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(headline_, 1, Qt::AlignVCenter);
    header->addWidget(removeAll_, 0, Qt::AlignTop);
    auto* boxLayout = new QVBoxLayout(fileBox_);
    boxLayout->setContentsMargins(boxPadding, boxPadding, boxPadding, boxPadding);
    boxLayout->setSpacing(8);
    boxLayout->addLayout(header);
    boxLayout->addWidget(progress_);
    boxLayout->addWidget(lastFinished_);
    boxLayout->addWidget(hint_);
    boxLayout->addWidget(fileList_);

    // The box takes the area's width up to its own maximum, centred.
    auto* boxRow = new QHBoxLayout;
    boxRow->addStretch(1);
    boxRow->addWidget(fileBox_, wholeWidth);
    boxRow->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 12, 18, 16);
    layout->setSpacing(10);
    // The stretches above and below centre the empty state or the box vertically.
    layout->addStretch(1);
    layout->addWidget(emptyState_, 0, Qt::AlignHCenter);
    layout->addLayout(boxRow);
    layout->addStretch(1);

    // Remove All goes straight to the model; refresh disables the button while a batch runs.
    connect(removeAll_, &QPushButton::clicked, &model_, &AppModel::removeAllFiles);

    // Brings every widget in line with the model's state at construction.
    refresh();
}

void PreRunArea::refresh()
{
    // Setting the rows again only when the path lists differ keeps the rows, selection and scroll
    // position while only the running state or progress changes.
    if (model_.files() != files_->files()) {
        showFiles(model_.files());
    }
    const bool running = model_.isRunning();
    // Exactly one of the two is visible: the invitation when the list is empty, the box otherwise.
    emptyState_->setVisible(files_->files().empty());
    fileBox_->setVisible(!files_->files().empty());
    // While running, the headline is the model's progress text. Otherwise a count of 3 reads "3
    // PDF files ready. Click Run Check.".
    headline_->setText(running ? model_.progressLabel()
                               : QString::fromStdString(
                                     NumberText::integer(static_cast<std::int64_t>(files_->files().size()))) +
                                     readySuffix);
    removeAll_->setEnabled(!running);
    progress_->setVisible(running);
    // Set even while hidden, so the bar is right as soon as it appears; a fraction of 0.25 gives
    // 250 of 1000.
    progress_->setValue(static_cast<int>(std::lround(model_.progressFraction() * progressSteps)));
    lastFinished_->setVisible(running);
    lastFinished_->setText(
        model_.currentFileName().isEmpty() ? startingText : lastFinishedPrefix + model_.currentFileName());
    hint_->setVisible(!running);
    // Removal is closed on all three paths while a batch runs: Remove All, the row ⊗ buttons and
    // the keyboard action.
    rowDelegate_->setRemovalEnabled(!running);
    removeCurrent_->setEnabled(!running);
    // The delegate's removal state is not model data, so the view would not repaint by itself; the
    // viewport is repainted so the ⊗ buttons show the new state.
    fileList_->viewport()->update();
}

void PreRunArea::removeRow(int row)
{
    // A row outside the list is ignored. The path is taken from the local copy, which refresh
    // keeps equal to the model's list.
    if (row >= 0 && row < files_->rowCount()) {
        model_.removeFile(files_->files()[static_cast<std::size_t>(row)]);
    }
}

void PreRunArea::showFiles(const std::vector<std::filesystem::path>& files)
{
    QStringList names;
    for (const std::filesystem::path& file : files) {
        // Each name comes from the model, which decides how a path is displayed.
        names << model_.displayName(file);
    }
    files_->setFiles(files, names);
    // At most 260 high: a short list takes only its rows' height, a long one scrolls inside the box. In
    // a window at its minimum height the list gives way before the window grows.
    const int rowHeight = fileList_->sizeHintForRow(0);
    // A negative row hint counts as 0, and so does an empty list. For example, 12 rows of 24
    // pixels give 288, so the maximum height is capped at 260 and the minimum is 100.
    const int wholeHeight = std::max(0, rowHeight) * files_->rowCount();
    fileList_->setMaximumHeight(std::min(maximumListHeight, wholeHeight));
    // The minimum is the smaller of 100 and the rows' height, so a list of one or two rows gets no
    // blank space below them.
    fileList_->setMinimumHeight(std::min(minimumListHeight, wholeHeight));
    // Tells the layout that the size limits changed, so it lays the list out again.
    fileList_->updateGeometry();
}

void PreRunArea::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        // The icon is a pixmap painted once, so it does not follow a palette change by itself.
        paintEmptyStateIcon();
    }
}

// The icon is drawn in the text colour at the faint opacity of the current palette.
void PreRunArea::paintEmptyStateIcon()
{
    // The pixmap is sized in device pixels for the widget's ratio, so the icon stays sharp; at
    // ratio 2 it is 84 by 84 pixels but lays out as 42 by 42.
    const qreal ratio = devicePixelRatioF();
    QPixmap pixmap(QSize(emptyStateIconSize, emptyStateIconSize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // Cleared to transparent first, since a new QPixmap's contents are undefined.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setOpacity(faintOpacity);
    Icons::findInDocument().paint(&painter, QRect(0, 0, emptyStateIconSize, emptyStateIconSize));
    // The painter must end before the label takes the pixmap.
    painter.end();
    emptyStateIcon_->setPixmap(pixmap);
}

} // namespace pallowmere
