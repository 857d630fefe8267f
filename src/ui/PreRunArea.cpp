#include "ui/PreRunArea.h"

#include "app/AppModel.h"
#include "base/NumberText.h"
#include "ui/Buttons.h"
#include "ui/ClampedLabel.h"
#include "ui/Divider.h"
#include "ui/Icons.h"
#include "ui/Theme.h"

#include <QEvent>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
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
const QString removeFileHelp = QStringLiteral("Remove this file from the batch");
const QString removeFileName = QStringLiteral("Remove %1");

constexpr int emptyStateIconSize = 42;
constexpr double tertiaryOpacity = 0.4;
constexpr int boxPadding = 14;
constexpr int maximumBoxWidth = 680;
constexpr int maximumListHeight = 260;
constexpr int minimumListHeight = 100;
constexpr int progressSteps = 1000;
constexpr double cornerRadius = 8;

QString pathText(const std::filesystem::path& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

// The box is drawn like the result panes: the text background in a rounded outline. It asks for its
// full width and gets less only when the area is narrower.
class FileBoxFrame final : public QWidget
{
public:
    using QWidget::QWidget;

    QSize sizeHint() const override { return {maximumBoxWidth, QWidget::sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(palette().color(QPalette::Base));
        painter.setPen(QPen(Theme::separator(palette()), 1));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    }
};

// Asks for the height of all its rows up to the cap, so a short list has no empty space and a long one
// scrolls; QScrollArea keeps the first measure of its widget.
class FileListArea final : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;

    QSize sizeHint() const override
    {
        const int rows = widget() != nullptr ? widget()->sizeHint().height() : 0;
        return {QScrollArea::sizeHint().width(), std::min(maximumListHeight, rows)};
    }
};

ClampedLabel* makeLabel(const QString& name, TextStyle style, QFont::Weight weight, TextInk ink,
                        Qt::TextElideMode elideMode, QWidget* parent)
{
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
    paintEmptyStateIcon();
    auto* emptyText = new ClampedLabel(emptyStateText, 2, Qt::ElideRight, emptyState_);
    emptyText->setInk(TextInk::secondary);
    emptyText->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* emptyLayout = new QVBoxLayout(emptyState_);
    emptyLayout->setContentsMargins(0, 0, 0, 0);
    emptyLayout->setSpacing(10);
    emptyLayout->addWidget(emptyStateIcon_, 0, Qt::AlignHCenter);
    emptyLayout->addWidget(emptyText, 0, Qt::AlignHCenter);

    fileBox_ = new FileBoxFrame(this);
    fileBox_->setObjectName(QStringLiteral("fileBox"));
    fileBox_->setMaximumWidth(maximumBoxWidth);
    headline_ = makeLabel(QStringLiteral("fileBoxHeadline"), TextStyle::headline, QFont::Bold,
                          TextInk::primary, Qt::ElideRight, fileBox_);
    removeAll_ = makeSmallButton(removeAllText, QStringLiteral("removeAllButton"), fileBox_);
    progress_ = new QProgressBar(fileBox_);
    progress_->setObjectName(QStringLiteral("fileBoxProgress"));
    progress_->setAccessibleName(QStringLiteral("Progress"));
    progress_->setRange(0, progressSteps);
    progress_->setTextVisible(false);
    lastFinished_ = makeLabel(QStringLiteral("fileBoxLastFinished"), TextStyle::caption, QFont::Normal,
                              TextInk::secondary, Qt::ElideMiddle, fileBox_);
    hint_ = makeLabel(QStringLiteral("fileBoxHint"), TextStyle::caption, QFont::Normal, TextInk::secondary,
                      Qt::ElideRight, fileBox_);
    hint_->setText(removalHint);

    auto* rowsHolder = new QWidget;
    rows_ = new QVBoxLayout(rowsHolder);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    fileList_ = new FileListArea(fileBox_);
    fileList_->setObjectName(QStringLiteral("fileList"));
    fileList_->setFrameShape(QFrame::NoFrame);
    fileList_->setWidgetResizable(true);
    fileList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fileList_->setFocusPolicy(Qt::NoFocus);
    fileList_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    fileList_->viewport()->setAutoFillBackground(false);
    fileList_->setWidget(rowsHolder);
    // The scroll area paints its widget by default; the rows lie on the box.
    rowsHolder->setAutoFillBackground(false);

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

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 12, 18, 16);
    layout->setSpacing(10);
    layout->addStretch(1);
    layout->addWidget(emptyState_, 0, Qt::AlignHCenter);
    layout->addWidget(fileBox_, 0, Qt::AlignHCenter);
    layout->addStretch(1);

    connect(removeAll_, &QPushButton::clicked, &model_, &AppModel::removeAllFiles);

    refresh();
}

void PreRunArea::refresh()
{
    if (model_.files() != shownFiles_) {
        showFiles(model_.files());
    }
    const bool running = model_.isRunning();
    emptyState_->setVisible(shownFiles_.empty());
    fileBox_->setVisible(!shownFiles_.empty());
    headline_->setText(
        running ? model_.progressLabel()
                : QString::fromStdString(NumberText::integer(static_cast<std::int64_t>(shownFiles_.size()))) +
                      readySuffix);
    removeAll_->setEnabled(!running);
    progress_->setVisible(running);
    progress_->setValue(static_cast<int>(std::lround(model_.progressFraction() * progressSteps)));
    lastFinished_->setVisible(running);
    lastFinished_->setText(
        model_.currentFileName().isEmpty() ? startingText : lastFinishedPrefix + model_.currentFileName());
    hint_->setVisible(!running);
    for (QWidget* button : removeButtons_) {
        button->setEnabled(!running);
    }
}

void PreRunArea::showFiles(const std::vector<std::filesystem::path>& files)
{
    QWidget* holder = fileList_->widget();
    while (QLayoutItem* item = rows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    removeButtons_.clear();
    for (const std::filesystem::path& file : files) {
        const QString path = pathText(file);
        auto* row = new QWidget(holder);
        row->setObjectName(QStringLiteral("fileRow:") + path);
        const QString name = model_.displayName(file);
        auto* label = new ClampedLabel(name, 1, Qt::ElideMiddle, row);
        label->setToolTip(path);
        auto* remove = new QToolButton(row);
        remove->setObjectName(QStringLiteral("removeFile:") + path);
        remove->setAccessibleName(removeFileName.arg(name));
        remove->setToolTip(removeFileHelp);
        remove->setIcon(Icons::removeFile());
        remove->setAutoRaise(true);
        remove->setFocusPolicy(Qt::StrongFocus);
        connect(remove, &QToolButton::clicked, &model_, [this, file] { model_.removeFile(file); });
        removeButtons_.push_back(remove);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 5, 0, 5);
        rowLayout->setSpacing(8);
        rowLayout->addWidget(label, 1, Qt::AlignVCenter);
        rowLayout->addWidget(remove);
        auto* divider = new Divider(holder);
        rows_->addWidget(row);
        rows_->addWidget(divider);
        // Children added to a shown widget stay hidden until shown, and a layout measures only shown ones.
        row->show();
        divider->show();
    }
    // Height the area has beyond its rows stays below them.
    rows_->addStretch(1);
    shownFiles_ = files;
    // At most 260 high: a short list takes only its rows' height, a long one scrolls inside the box. In
    // a window at its minimum height the list gives way before the window grows.
    rows_->activate();
    const int wholeHeight = holder->sizeHint().height();
    fileList_->setMaximumHeight(std::min(maximumListHeight, wholeHeight));
    fileList_->setMinimumHeight(std::min(minimumListHeight, wholeHeight));
    fileList_->updateGeometry();
}

void PreRunArea::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        paintEmptyStateIcon();
    }
}

// The icon is drawn in the text colour at the tertiary opacity of the current palette.
void PreRunArea::paintEmptyStateIcon()
{
    const qreal ratio = devicePixelRatioF();
    QPixmap pixmap(QSize(emptyStateIconSize, emptyStateIconSize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setOpacity(tertiaryOpacity);
    Icons::findInDocument().paint(&painter, QRect(0, 0, emptyStateIconSize, emptyStateIconSize));
    painter.end();
    emptyStateIcon_->setPixmap(pixmap);
}

} // namespace pallowmere
