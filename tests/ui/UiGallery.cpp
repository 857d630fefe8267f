/*
 * main takes one output folder, fixes the style and font, and then runs the same sequence of
 * pictures twice: once under the style's standard palette and once under darkPalette(), each file
 * named "<state>-<suffix>.png". The builder functions return pages that are not yet shown, and one
 * of four save helpers shows each page, grabs it, prints a line and usually deletes it. Scenes
 * that need the whole main window use WindowState, which keeps one window alive across several
 * grabs while the model is moved from state to state. Every save reports whether its file was
 * written, and these results are and-ed so the exit code is 1 if any picture failed. A single
 * AppModel is shared by the spec detail and threshold editor pictures, and each builder changes
 * its detail spec, so the order of calls matters.
 */
#include "AppModelTestSupport.h"
#include "FiftyFileBatch.h"
#include "TemporaryFolder.h"
#include "specs/SpecLoader.h"
#include "ui/Badge.h"
#include "ui/FileResultDelegate.h"
#include "ui/FileResultListModel.h"
#include "ui/Icons.h"
#include "ui/MainWindow.h"
#include "ui/Presentation.h"
#include "ui/ResultsArea.h"
#include "ui/SettingsWindow.h"
#include "ui/SpecCard.h"
#include "ui/SpecDetailView.h"
#include "ui/SpecRuleRow.h"
#include "ui/Theme.h"
#include "ui/ThresholdEditor.h"
#include "ui/UpdateOverlay.h"
#include "ui/UpdatePanelView.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleFactory>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>
#include <vector>

// Renders each leaf widget in its states, in a light and a dark palette, to PNG files for a person to
// look at: ui_gallery <output folder>. Under Xvfb or offscreen alike.
namespace pallowmere {
namespace {

// Also the longest time one processEvents call in save() may block, so the wait never runs far
// past this window.
constexpr int settleMilliseconds = 250;

// The two-argument setColor fills every colour group, so the first lines set the active, inactive
// and disabled colours alike.
QPalette darkPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2e));
    palette.setColor(QPalette::WindowText, QColor(0xe8, 0xe8, 0xea));
    palette.setColor(QPalette::Base, QColor(0x1f, 0x1f, 0x22));
    palette.setColor(QPalette::AlternateBase, QColor(0x33, 0x33, 0x37));
    palette.setColor(QPalette::Text, QColor(0xe8, 0xe8, 0xea));
    palette.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3e));
    palette.setColor(QPalette::ButtonText, QColor(0xe8, 0xe8, 0xea));
    palette.setColor(QPalette::Mid, QColor(0x4a, 0x4a, 0x50));
    palette.setColor(QPalette::Highlight, QColor(0x3d, 0x8b, 0xe0));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(0x6c, 0xb4, 0xff));
    palette.setColor(QPalette::PlaceholderText, QColor(0x8a, 0x8a, 0x90));
    // These four override only the disabled group, so greyed-out controls still look dimmer than
    // enabled ones.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x7a, 0x7a, 0x80));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x7a, 0x7a, 0x80));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x7a, 0x7a, 0x80));
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x4a, 0x5a, 0x6e));
    return palette;
}

// Returns a Spec by value, so each widget built from it gets its own copy.
Spec builtIn(const char* name)
{
    return SpecLoader::loadBuiltIn(name);
}

// Every leaf picture starts here: a fixed width, and a background painted from the palette so the
// grab shows the light or dark window colour. save() sets the height later from the layout.
QWidget* page(int width)
{
    auto* widget = new QWidget;
    widget->setAutoFillBackground(true);
    widget->setFixedWidth(width);
    return widget;
}

// Draws one of each badge kind, including a severity badge with no value, so the empty-severity
// case appears as well.
QWidget* badges()
{
    QWidget* widget = page(680);
    auto* layout = new QHBoxLayout(widget);
    layout->setSpacing(6);
    layout->addWidget(makeSourceBadge(QStringLiteral("Court-published")));
    layout->addWidget(makeSourceBadge(QStringLiteral("Court rules + baseline")));
    layout->addWidget(makeEditedByYouBadge());
    layout->addWidget(makeSeverityBadge(Severity::blocking));
    layout->addWidget(makeSeverityBadge(std::nullopt));
    layout->addStretch();
    return widget;
}

// Three columns of equal width, as the chooser lays them out.
QWidget* specCards()
{
    // Three 280-pixel minimum columns, two 12-pixel gaps and 24 for the margins: 840 + 24 + 24 =
    // 888.
    QWidget* widget = page(3 * 280 + 2 * 12 + 24);
    auto* layout = new QGridLayout(widget);
    layout->setSpacing(12);
    for (int column = 0; column < 3; ++column) {
        layout->setColumnStretch(column, 1);
        layout->setColumnMinimumWidth(column, 280);
    }
    // A copy of the baseline, marked as user-provided, with a long name and issuer that must wrap,
    // and with checkedAt cleared so the card has no check date to show.
    Spec imported = builtIn("baseline-generic").markedUserProvided();
    imported.id = "imported";
    imported.name = "Superior Court of California, County of Los Angeles: civil e-filing (unlimited and "
                    "limited civil cases)";
    imported.issuer = "Superior Court of California, County of Los Angeles, Civil Division";
    imported.source.checkedAt.clear();
    layout->addWidget(new SpecCard(builtIn("us-cacd-efiling"), true), 0, 0);
    layout->addWidget(new SpecCard(builtIn("baseline-generic"), false), 0, 1);
    layout->addWidget(new SpecCard(imported, false), 0, 2);
    // The second row shows the disabled and focused states beside the plain cards of the first
    // row.
    auto* disabled = new SpecCard(builtIn("us-cacd-efiling"), true);
    disabled->setEnabled(false);
    layout->addWidget(disabled, 1, 0);
    auto* focused = new SpecCard(builtIn("baseline-generic"), false);
    layout->addWidget(focused, 1, 1);
    // Called before the page is shown. The card becomes the page's focus child and shows its focus
    // once save() shows the page.
    focused->setFocus();
    return widget;
}

// Five files, one for each conclusion plus a passing file with warnings and an overlong name.
// resultList selects index 1, and resultsArea selects results[1] and results[2], so the order is
// relied on.
std::vector<FileCheckResult> mixedResults()
{
    // Every outcome built here has blocking severity. Reason and evidence default to empty, for
    // outcomes that carry neither.
    const auto outcome = [](RuleID rule, RuleStatus status, std::optional<std::string> reason = std::nullopt,
                            std::vector<RuleEvidence> evidence = {}) {
        return RuleOutcome{rule, Severity::blocking, status, std::move(evidence), std::move(reason)};
    };
    const auto file = [](const char* name, FileConclusion conclusion, std::optional<std::int64_t> bytes,
                         std::optional<int> pages) {
        FileCheckResult result;
        result.fileName = name;
        result.path = std::string("/filings/") + name;
        result.conclusion = conclusion;
        result.byteSize = bytes;
        result.pageCount = pages;
        return result;
    };
    std::vector<FileCheckResult> results;
    FileCheckResult passing = file("01-complaint.pdf", FileConclusion::passesThisSpec, 845'000, 24);
    passing.outcomes = {outcome(RuleID::fileSize, RuleStatus::pass),
                        outcome(RuleID::pageGeometry, RuleStatus::pass),
                        outcome(RuleID::metadata, RuleStatus::pass)};
    results.push_back(passing);
    FileCheckResult failing =
        file("02-motion-for-summary-judgment.pdf", FileConclusion::doesNotMatchThisSpec, 36'200'000, 212);
    failing.outcomes = {
        outcome(RuleID::fileSize, RuleStatus::fail, "The file is 36.2 MB; the limit is 35.0 MB.",
                {RuleEvidence{EvidenceKind::byteSize, std::nullopt, std::nullopt, "36.2 MB", std::nullopt}}),
        outcome(RuleID::pageGeometry, RuleStatus::fail, "2 pages are not 8.5 × 11 in.",
                {RuleEvidence{EvidenceKind::pageGeometry, 14, std::nullopt, "612 × 1008 pt", std::nullopt},
                 RuleEvidence{EvidenceKind::pageGeometry, 15, std::nullopt, "1008 × 612 pt", std::nullopt}}),
        outcome(RuleID::fonts, RuleStatus::warning, "One font is not embedded.",
                {RuleEvidence{EvidenceKind::page, 3, "Font", "Helvetica-Narrow", std::nullopt}}),
        outcome(RuleID::metadata, RuleStatus::fail, "A field the court forbids is set.",
                {RuleEvidence{EvidenceKind::field, std::nullopt, "Author", "J*** D** (redacted)",
                              "Jane Doe, counsel for the plaintiff"}})};
    results.push_back(failing);
    FileCheckResult undetermined =
        file("03-exhibit-a-scanned.pdf", FileConclusion::couldNotBeDetermined, 999'999, 40);
    undetermined.pageReadFailure = PageReadFailure{40, 38};
    undetermined.outcomes = {outcome(RuleID::fileSize, RuleStatus::pass),
                             outcome(RuleID::textLayer, RuleStatus::undetermined,
                                     "Pages 39 and 40 could not be read, so their text is unknown.")};
    results.push_back(undetermined);
    // A skipped file with neither size nor page count, so rows are also drawn with both values
    // missing.
    results.push_back(file("04-locked.pdf", FileConclusion::skipped, std::nullopt, std::nullopt));
    // The name is long enough that the row must elide or wrap it.
    FileCheckResult warned =
        file("05-declaration-of-a-witness-with-a-rather-long-name-that-will-not-fit-in-one-"
             "row-of-the-list.pdf",
             FileConclusion::passesThisSpec, 1'000'000, 1);
    warned.outcomes = {outcome(RuleID::annotations, RuleStatus::warning),
                       outcome(RuleID::fileName, RuleStatus::warning)};
    results.push_back(warned);
    return results;
}

// Names whose direction controls would disguise them, beside right-to-left names that must still read
// right to left; the receipt draws the same names (PDFReceiptCanvasTest).
std::vector<FileCheckResult> namesWithDirectionControls()
{
    std::vector<FileCheckResult> results;
    // Every entry passes, with the same size and page count, so the rows differ only in their
    // names.
    for (const char* name : {"\u202Efdp.exe", "invoice\u202Egnp.pdf", "\u202Breport.pdf",
                             "\u202D\u05DB\u05EA\u05D1 \u05EA\u05D1\u05D9\u05E2\u05D4.pdf",
                             "\u2067\u0645\u0630\u0643\u0631\u0629 \u062F\u0641\u0627\u0639.pdf\u2069",
                             "\u05DB\u05EA\u05D1 \u05EA\u05D1\u05D9\u05E2\u05D4.pdf"}) {
        FileCheckResult result;
        result.fileName = name;
        result.path = std::string("/filings/") + name;
        result.conclusion = FileConclusion::passesThisSpec;
        result.byteSize = 120'000;
        result.pageCount = 3;
        results.push_back(result);
    }
    return results;
}

// The delegate is parented to the view and is deleted with it. The model is not owned here: it
// lives in main for both palettes. Row 1 is made current so the selected style appears, and the
// fixed height gives save() a definite layout height.
QWidget* resultList(FileResultListModel* model)
{
    QWidget* widget = page(420);
    auto* layout = new QVBoxLayout(widget);
    auto* view = new QListView;
    view->setItemDelegate(new FileResultDelegate(view));
    view->setModel(model);
    view->setCurrentIndex(model->index(1));
    view->setFixedHeight(300);
    layout->addWidget(view);
    return widget;
}

QWidget* ruleRows(const Spec& spec)
{
    QWidget* widget = page(640);
    auto* layout = new QVBoxLayout(widget);
    layout->setSpacing(0);
    // Each rule row is followed by a horizontal line, the last one included. The badge text comes
    // from Presentation for that rule within this spec.
    for (const SpecRule& rule : spec.rules) {
        layout->addWidget(
            new SpecRuleRow(rule, QString::fromStdString(Presentation::sourceBadge(rule, spec))));
        auto* divider = new QFrame;
        divider->setFrameShape(QFrame::HLine);
        layout->addWidget(divider);
    }
    return widget;
}

QWidget* icons()
{
    QWidget* widget = page(360);
    auto* layout = new QHBoxLayout(widget);
    // Each factory is called once and drawn as a 24×24 pixmap in a single row.
    for (const std::function<QIcon()>& make : std::vector<std::function<QIcon()>>{
             Icons::findInDocument, Icons::warning, Icons::removeFile, Icons::exportReceipt,
             Icons::importSpec, Icons::exportSpec, Icons::back}) {
        auto* label = new QLabel;
        label->setPixmap(make().pixmap(24, 24));
        layout->addWidget(label);
    }
    return widget;
}

// The whole screen, as tall as its content, so one picture shows every block.
QWidget* specDetail(AppModel& model, DesktopServices& desktop, const std::string& specID)
{
    // Chooses which spec the view shows. The model is shared, so each call replaces the previous
    // detail spec.
    model.showSpecDetail(specID);
    auto* view = new SpecDetailView(model, desktop);
    view->setAutoFillBackground(true);
    view->resize(1000, 680);
    // The view is shown and laid out at 1000×680 first, so the scroll area has real viewport and
    // content heights to measure.
    view->show();
    QCoreApplication::processEvents();
    const auto* scroll = view->findChild<QScrollArea*>();
    // Grows the height by the content that did not fit. For example, with a 600-pixel viewport and
    // 1100 pixels of content, the view becomes 680 − 600 + 1100 = 1180 high, and nothing is left
    // to scroll.
    view->resize(1000, view->height() - scroll->viewport()->height() + scroll->widget()->height());
    return view;
}

// The editor after a "Save" with a value it refuses.
QWidget* thresholdEditor(AppModel& model, RuleID rule, const char* field, const QString& typed)
{
    // Always opens the court spec first, so detailSpec() and the rule looked up in it belong to
    // that spec, whatever spec an earlier picture left open.
    model.showSpecDetail("us-cacd-efiling");
    auto* editor = new ThresholdEditor(model, *model.detailSpec(), *model.detailSpec()->rule(rule));
    if (field) {
        // The line edit is found by its object name. findChild returns null if no child has that
        // name.
        auto* edit = editor->findChild<QLineEdit*>(QString::fromLatin1(field));
        edit->selectAll();
        edit->insert(typed);
        // Replaces the whole text with the typed value and asks to save, so the editor is grabbed
        // showing its response to that value.
        editor->requestSave();
    }
    // saveAsIs keeps the widget's own size, so the editor is sized to its hint here.
    editor->adjustSize();
    return editor;
}

// Unlike save(), this keeps the size the builder gave and does a single event pass before the
// grab. It deletes the widget afterwards.
bool saveAsIs(QWidget* widget, const QString& path)
{
    widget->show();
    QCoreApplication::processEvents();
    const bool saved = widget->grab().save(path);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    delete widget;
    return saved;
}

// The notes are optional, so pictures can show the panel with and without release notes.
AvailableUpdate galleryUpdate(std::optional<QString> notes)
{
    return AvailableUpdate{QStringLiteral("2.4.0"), QStringLiteral("1.0.0"),
                           QUrl(QStringLiteral("https://pallowmere.org/download")),
                           QUrl(QStringLiteral("https://pallowmere.org")), std::move(notes)};
}

// A window's worth of controls under the dimmed overlay, as the main window will show it.
QWidget* updateOverlay(AppModel& model, bool failDownload)
{
    QWidget* widget = page(760);
    auto* layout = new QVBoxLayout(widget);
    auto* title = new QLabel(QStringLiteral("Pallowmere"));
    title->setFont(Theme::font(TextStyle::appTitle, QFont::Bold));
    layout->addWidget(title);
    auto* controls = new QHBoxLayout;
    controls->addWidget(new QPushButton(QStringLiteral("Choose Folder…")));
    controls->addWidget(new QPushButton(QStringLiteral("Add Files…")));
    controls->addStretch();
    controls->addWidget(new QPushButton(QStringLiteral("Run Check")));
    layout->addLayout(controls);
    // The fixed spacing gives the page enough height for the overlay's panel to sit over it.
    layout->addSpacing(400);
    // The overlay is a child of the page, so it is deleted with the page and follows the page's
    // size.
    auto* overlay = new UpdateOverlay(model, widget);
    if (failDownload) {
        // Clicks the panel's default button. main sets the update fixture's desktop to refuse, and
        // this picture is the download-failed one.
        overlay->panelView()->defaultButton()->click();
    }
    return widget;
}

// Neither shows nor deletes the widget: the caller owns it and takes several grabs of the same
// widget between changes to the model.
bool saveAsShown(QWidget* widget, const QString& path)
{
    QCoreApplication::processEvents();
    const bool saved = widget->grab().save(path);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

// A finished batch with passes, failures, undetermined and skipped files, in the results area as the main
// window shows it: the first file that needs attention selected, then filtered, then with full values.
bool resultsArea(const std::function<QString(const char*)>& name)
{
    AppModelFixture fixture;
    const std::unique_ptr<AppModel> model = fixture.makeModel();
    const std::vector<FileCheckResult> results = mixedResults();
    fixture.finishBatch(*model, results);

    const std::unique_ptr<ResultsArea> area = std::make_unique<ResultsArea>(*model);
    area->setAutoFillBackground(true);
    area->resize(1000, 640);
    area->show();
    bool saved = saveAsShown(area.get(), name("30-results"));
    // Only the first two files have a pageGeometry outcome, one passing and one failing.
    model->setRuleFilter(RuleID::pageGeometry);
    saved &= saveAsShown(area.get(), name("31-results-filtered"));
    // No file in mixedResults has an encryption outcome, so this is the empty-filter picture.
    model->setRuleFilter(RuleID::encryption);
    saved &= saveAsShown(area.get(), name("32-results-no-match"));
    model->setRuleFilter(std::nullopt);
    // Clears the filter first, so the undetermined file is selectable again.
    model->setSelectedResultID(results[2].path);
    saved &= saveAsShown(area.get(), name("33-results-undetermined"));
    model->setSelectedResultID(results[1].path);
    // Relies on the object names fullValuesButton and detailPane. findChild returns null if either
    // name changes.
    area->findChild<QPushButton*>(QStringLiteral("fullValuesButton"))->click();
    // The metadata rule's row, with its full value, is the last one.
    QCoreApplication::processEvents();
    QScrollBar* detail = area->findChild<QWidget*>(QStringLiteral("detailPane"))
                             ->findChild<QScrollArea*>()
                             ->verticalScrollBar();
    // Scrolls the detail pane to its end so the last outcome is in view.
    detail->setValue(detail->maximum());
    saved &= saveAsShown(area.get(), name("34-results-full-values"));
    return saved;
}

bool save(QWidget* widget, const QString& path)
{
    // Wrapped texts need the height their width asks for, which adjustSize() does not give a page.
    QLayout* layout = widget->layout();
    // Activating the layout first makes the height queries reflect the current children.
    layout->activate();
    // For example, a 640-pixel page of wrapped rule rows gets the height those rows need at 640,
    // not their preferred height on a single unwrapped line.
    const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(widget->width())
                                                   : layout->totalSizeHint().height();
    widget->setFixedHeight(height);
    widget->show();
    // Long enough for a panel's fade to end.
    QElapsedTimer shown;
    shown.start();
    // Loops because processEvents can return early when the queue is empty, which would leave the
    // wait short.
    while (shown.elapsed() < settleMilliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, settleMilliseconds);
    }
    const bool saved = widget->grab().save(path);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    delete widget;
    return saved;
}

// A window that sizes itself, as it is shown.
bool saveWindow(SettingsWindow* window, const QString& path)
{
    // showAndRaise lets the window choose its own size, so no size is set here, unlike the other
    // helpers.
    window->showAndRaise();
    QCoreApplication::processEvents();
    const bool saved = window->grab().save(path);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    delete window;
    return saved;
}

// The main window over a real model with fakes at its edges, put into one state.
class WindowState
{
public:
    // prepare runs before makeModel so that specs placed in the fixture's store are present when
    // the model is built.
    explicit WindowState(const std::function<void(AppModelFixture&)>& prepare = {})
    {
        if (prepare) {
            prepare(fixture);
        }
        model = fixture.makeModel();
        window = std::make_unique<MainWindow>(*model, *fixture.desktop);
        window->show();
        QCoreApplication::processEvents();
    }

    // Files with names a court filing has; two share a name in different folders.
    void listFiles(int count = 0)
    {
        // listFiles(40) lists 43 files: these three plus exhibit-1 to exhibit-40.
        std::vector<std::filesystem::path> files{
            "/home/alex/Cases/Smith v. Jones/01-complaint.pdf",
            "/home/alex/Cases/Smith v. Jones/exhibits/02-declaration.pdf",
            "/home/alex/Cases/Smith v. Jones/drafts/02-declaration.pdf"};
        for (int index = 0; index < count; ++index) {
            files.push_back("/home/alex/Cases/Smith v. Jones/exhibits/exhibit-" + std::to_string(index + 1) +
                            ".pdf");
        }
        fixture.listFiles(*model, files);
    }

    // Layouts settle over a few turns of the event loop: a label's new text changes its box, which
    // changes the area around it.
    static void settle()
    {
        for (int turn = 0; turn < 5; ++turn) {
            QCoreApplication::processEvents();
        }
    }

    // Does not delete anything, so one state can be grabbed several times as the model changes.
    bool save(const QString& path) const
    {
        settle();
        const bool saved = window->grab().save(path);
        std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
        return saved;
    }
    // The one message box the window shows.
    bool saveDialog(const QString& path) const
    {
        settle();
        // Grabs the first visible message box among the window's children. It prints a line and
        // returns false if none is open.
        for (QMessageBox* box : window->findChildren<QMessageBox*>()) {
            if (box->isVisible()) {
                const bool saved = box->grab().save(path);
                std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
                return saved;
            }
        }
        std::printf("no dialog for %s\n", qPrintable(path));
        return false;
    }

    // Declared before model and window so it is built first and destroyed last, after the window
    // and model that use its fakes.
    AppModelFixture fixture;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<MainWindow> window;
};

// Each block has its own WindowState, destroyed at the closing brace, so every picture starts from
// a fresh model.
bool saveWindowStates(const std::function<QString(const char*)>& name)
{
    bool allSaved = true;
    // A temporary state, grabbed before any files are listed.
    allSaved &= WindowState().save(name("20-window-empty"));
    {
        WindowState state;
        state.listFiles();
        allSaved &= state.save(name("21-window-files"));
    }
    {
        WindowState state;
        state.listFiles(40);
        allSaved &= state.save(name("22-window-many-files"));
    }
    {
        WindowState state;
        state.listFiles();
        state.model->runCheck();
        // Grabbed right after runCheck, before any file has finished.
        allSaved &= state.save(name("23-window-running-starting"));
        // Two of the three listed files are reported finished, so the picture shows a run part way
        // through.
        state.fixture.publishFinished(
            {finishedFile(state.model->files()[0]), finishedFile(state.model->files()[1])});
        allSaved &= state.save(name("24-window-running"));
        state.model->cancelRun();
        const testing::TemporaryFolder receipts;
        // The receipt goes to a temporary folder that is removed when this block ends.
        state.fixture.saveReceipt(*state.model, receipts.path() / "receipt.pdf");
        allSaved &= state.save(name("25-window-results"));
    }
    {
        WindowState state([](AppModelFixture& fixture) {
            for (int index = 0; index < 10; ++index) {
                // Ten imported specs in the store, so the card area has more cards than fit in a
                // row.
                fixture.specStore->saved.push_back(userSpecDocument("imported-" + std::to_string(index)));
            }
        });
        state.listFiles();
        allSaved &= state.save(name("26-window-many-specs"));
    }
    {
        WindowState state;
        state.listFiles();
        // The mime data outlives the event that points to it. Only a drag-enter is sent, with no
        // drop, so the window stays in its highlighted state.
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QStringLiteral("/home/alex/Cases"))});
        QDragEnterEvent enter(QPoint(500, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(state.window.get(), &enter);
        allSaved &= state.save(name("27-window-drop-highlight"));
    }
    {
        WindowState state;
        state.model->setErrorMessage(QStringLiteral(
            "The spec file could not be read. rules[3].params.maxBytes: <b>expected</b> a number."));
        allSaved &= state.saveDialog(name("28-error-alert"));
    }
    {
        // Declared before the state so the written file outlives the import.
        testing::TemporaryFolder folder;
        WindowState state(
            [](AppModelFixture& fixture) { fixture.specStore->saved = {userSpecDocument("user-spec")}; });
        // The same id as the spec already in the store but with another name, which is the case
        // the duplicate dialog is grabbed for.
        const JSONValue document =
            *userSpecDocument("user-spec").withString("name", "Court of Appeal, Second District");
        // The fake chooser answers the next open request with this file's path.
        state.fixture.openFileChooser->answers.push_back(
            {folder.write("again.json", document.toJSON(JSONValue::Layout::pretty))});
        state.model->importSpec();
        allSaved &= state.saveDialog(name("29-duplicate-spec-dialog"));
    }
    return allSaved;
}

// The window after a check of fifty files, as a laptop shows it: at the size it opens at on a
// 1366 × 768 and a 1280 × 720 screen, and at its minimum size.
bool saveFiftyFileWindows(const std::function<QString(const char*)>& name)
{
    bool allSaved = true;
    // A zero size is raised by resize() to the window's minimum size, which gives the minimum-size
    // picture.
    const std::vector<std::pair<QSize, const char*>> sizes{
        {MainWindow::openingSize(QSize(1366, 768)), "40-window-50-files-1366x768"},
        {MainWindow::openingSize(QSize(1280, 720)), "41-window-50-files-1280x720"},
        {QSize(0, 0), "42-window-50-files-minimum"}};
    {
        // Four cards wrap to a second row at the smallest width.
        WindowState state([](AppModelFixture& fixture) {
            fixture.specStore->saved = {userSpecDocument("imported-1"), userSpecDocument("imported-2")};
        });
        state.window->resize(0, 0);
        allSaved &= state.save(name("43-window-four-specs-minimum"));
    }
    for (const auto& [size, file] : sizes) {
        WindowState state;
        // Fills the model with fifty results for whichever spec is selected at start-up.
        state.fixture.finishBatch(*state.model, testing::fiftyFileResults(*state.model->selectedSpec()));
        state.window->resize(size);
        allSaved &= state.save(name(file));
    }
    return allSaved;
}

// Five specs, one named with a right-to-left override, and files whose names carry one, at the size the
// window opens at on a 1366 × 768 screen and at its minimum size: running, at the results, and on the
// spec's own screen.
bool saveHostileNameWindows(const std::function<QString(const char*)>& name)
{
    const std::string hostileSpecName = "Spec \u202Eevil\u202C name";
    const std::vector<std::filesystem::path> files{
        "/home/alex/Cases/invoice30\u202Eexe.pdf",
        "/home/alex/Cases/\u05DB\u05EA\u05D1 \u05EA\u05D1\u05D9\u05E2\u05D4.pdf",
        "/home/alex/Cases/\u2067brief\u2069.pdf"};
    // Every file comes out failing with one file-name outcome whose evidence quotes a
    // direction-control character.
    const auto checked = [](const std::filesystem::path& file) {
        FileCheckResult result = finishedFile(file);
        result.byteSize = 48'000;
        result.pageCount = 3;
        result.conclusion = FileConclusion::doesNotMatchThisSpec;
        result.outcomes = {RuleOutcome{
            .rule = RuleID::fileName,
            .severity = Severity::blocking,
            .status = RuleStatus::fail,
            .evidence = {RuleEvidence{EvidenceKind::characterIndex, std::nullopt, "name",
                                      "Character \"\u202E\" at index 9 is outside ascii", std::nullopt}},
            .reason = "File name does not match this spec."}};
        return result;
    };
    bool allSaved = true;
    const std::vector<std::pair<QSize, std::string>> sizes{
        {MainWindow::openingSize(QSize(1366, 768)), "1366x768"}, {QSize(0, 0), "minimum"}};
    // Both sizes run the same script on a fresh state: spec screen, then running, then receipt,
    // then results.
    for (const auto& [size, suffix] : sizes) {
        WindowState state([&](AppModelFixture& fixture) {
            fixture.specStore->saved = {*userSpecDocument("hostile").withString("name", hostileSpecName),
                                        userSpecDocument("imported-1"), userSpecDocument("imported-2")};
        });
        state.window->resize(size);
        // Opened before any files are listed, so the spec screen is grabbed on its own.
        state.model->showSpecDetail("hostile");
        allSaved &= state.save(name(("52-hostile-names-spec-" + suffix).c_str()));
        state.model->closeSpecDetail();
        state.fixture.listFiles(*state.model, files);
        state.model->runCheck();
        // Finishes the second file before the first, and leaves the third unfinished.
        state.fixture.publishFinished({checked(files[1]), checked(files[0])});
        allSaved &= state.save(name(("50-hostile-names-running-" + suffix).c_str()));
        state.model->cancelRun();
        // The receipt beside the pictures, for pdftoppm.
        QString receipt = name(("53-hostile-names-receipt-" + suffix).c_str());
        // Turns the picture's name into a PDF name in the same folder.
        receipt.replace(QStringLiteral(".png"), QStringLiteral(".pdf"));
        // Converts the name to the local 8-bit file name encoding before handing it on as a
        // std::string path.
        state.fixture.saveReceipt(*state.model, QFile::encodeName(receipt).toStdString());
        // Selects the file whose name carries the override, so its evidence is in the detail pane.
        state.model->setSelectedResultID(files[0]);
        allSaved &= state.save(name(("51-hostile-names-results-" + suffix).c_str()));
    }
    return allSaved;
}

// Five specs, one imported under a hostile name, and files under hostile names, during a run: at the
// size the window opens at on a 1366 × 768 screen and at its minimum size. The cards wrap to a second
// row at both, and the last finished file's name has underscores, which sit on the descender line.
bool saveFiveSpecWindows(const std::function<QString(const char*)>& name)
{
    bool allSaved = true;
    const std::vector<std::pair<QSize, const char*>> sizes{
        {MainWindow::openingSize(QSize(1366, 768)), "44-window-five-specs-hostile-names-1366x768"},
        {QSize(0, 0), "45-window-five-specs-hostile-names-minimum"}};
    // The window is resized after the run has begun, so the grab shows the running layout at each
    // size.
    for (const auto& [size, file] : sizes) {
        WindowState state([](AppModelFixture& fixture) {
            // The hostile name mixes markup-like text, an override and an isolate, so the card
            // shows how each is drawn.
            fixture.specStore->saved = {
                *userSpecDocument("hostile").withString(
                    "name", "<b>Court</b> of \u202Egnilif-e\u202C Appeals \u2066twelfth\u2069 district"),
                userSpecDocument("imported-2"), userSpecDocument("imported-3")};
        });
        state.fixture.listFiles(*state.model, {"/home/alex/Cases/doc__texlive_2023__final.pdf",
                                               "/home/alex/Cases/invoice30\u202Eexe.pdf",
                                               "/home/alex/Cases/Smith v. Jones/01-complaint.pdf"});
        state.model->runCheck();
        // Only the first listed file is finished, which is the one whose name has underscores.
        state.fixture.publishFinished({finishedFile(state.model->files()[0])});
        state.window->resize(size);
        allSaved &= state.save(name(file));
    }
    return allSaved;
}

} // namespace
} // namespace pallowmere

int main(int argc, char** argv)
{
    using namespace pallowmere;
    // The application is created first because Qt needs it before any widget, font or style call
    // below.
    QApplication application(argc, argv);
    // Exits with 2 on wrong usage and with 1 if the folder cannot be made.
    if (argc != 2) {
        std::fprintf(stderr, "usage: ui_gallery <output folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    // A fixed style and font keep the pictures alike on any desktop or display server.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    Icons::setUpTheme();

    // Marks the first and ninth rules as edited, so this spec must have at least nine rules.
    Spec edited = SpecLoader::loadBuiltIn("us-cacd-efiling");
    edited.rules[0].userModified = true;
    edited.rules[8].userModified = true;
    // These list models live for the whole run and are shared by both palettes.
    FileResultListModel results;
    results.setResults(mixedResults());
    FileResultListModel directionControlNames;
    directionControlNames.setResults(namesWithDirectionControls());

    // A model over the built-in specs and an imported one, kept in memory, with one spec edited.
    AppModelFixture fixture;
    fixture.specStore->saved = {userSpecDocument("imported-court")};
    const std::unique_ptr<AppModel> model = fixture.makeModel();
    // Opens the imported spec and changes two of its thresholds, so the "09-spec-detail-edited"
    // picture shows edited rules.
    model->showSpecDetail("imported-court");
    model->updateThreshold(RuleID::fileSize, FileSizeParams{20'000'000});
    model->updateThreshold(RuleID::fileName, FileNameParams{80, true, AllowedChars::ascii});

    bool allSaved = true;
    // Taken after Fusion is set, so light is Fusion's own palette.
    const QPalette light = QApplication::style()->standardPalette();
    for (const auto& [palette, suffix] : {std::pair{light, "light"}, std::pair{darkPalette(), "dark"}}) {
        QApplication::setPalette(palette);
        // For example, state "01-badges" in the dark pass gives "01-badges-dark.png" inside the
        // output folder.
        const auto name = [&](const char* state) {
            return folder.filePath(
                QStringLiteral("%1-%2.png").arg(QLatin1String(state), QLatin1String(suffix)));
        };
        allSaved &= save(badges(), name("01-badges"));
        allSaved &= save(specCards(), name("02-spec-cards"));
        allSaved &= save(resultList(&results), name("03-result-rows"));
        allSaved &= save(resultList(&directionControlNames), name("03-result-rows-direction-controls"));
        allSaved &= save(ruleRows(builtIn("us-cacd-efiling")), name("04-rule-rows-court"));
        allSaved &= save(ruleRows(edited), name("05-rule-rows-edited"));
        allSaved &= save(icons(), name("06-icons"));
        allSaved &=
            saveAsIs(specDetail(*model, *fixture.desktop, "us-cacd-efiling"), name("07-spec-detail-court"));
        allSaved &= saveAsIs(specDetail(*model, *fixture.desktop, "baseline-generic"),
                             name("08-spec-detail-baseline"));
        allSaved &=
            saveAsIs(specDetail(*model, *fixture.desktop, "imported-court"), name("09-spec-detail-edited"));
        allSaved &=
            saveAsIs(thresholdEditor(*model, RuleID::fileSize, "maxBytesMB", QStringLiteral("twelve")),
                     name("10-threshold-editor-error"));
        allSaved &= saveAsIs(thresholdEditor(*model, RuleID::fileName, nullptr, {}),
                             name("11-threshold-editor-picker"));
        allSaved &=
            saveAsIs(thresholdEditor(*model, RuleID::pages, nullptr, {}), name("12-threshold-editor-help"));

        const AvailableUpdate update = galleryUpdate(
            QStringLiteral("Faster checks of large scanned exhibits, clearer page-size evidence, and a "
                           "receipt that names the spec's version. Fonts in form fields are now read too, "
                           "so fewer files come out as undetermined…"));
        // A separate fixture and model are built for each palette, so the skipped and checking
        // flags set below do not carry into the next pass.
        AppModelFixture updateFixture;
        updateFixture.desktop->accepts = false;
        FakeUpdateChecker& checker = *updateFixture.checker;
        checker.lastChecked = QStringLiteral("2.4.0");
        checker.available = update;
        const std::unique_ptr<AppModel> updateModel = updateFixture.makeModel();
        // The fake's shown panel is changed before each overlay is built, and each overlay picture
        // shows the panel set just before it.
        checker.shownPanel = UpdatePanel{UpdatePanel::Update{update}};
        allSaved &= save(updateOverlay(*updateModel, false), name("13-update-panel-found"));
        allSaved &= save(updateOverlay(*updateModel, true), name("14-update-panel-download-failed"));
        // Marks the update as skipped and offers a panel whose update has no notes.
        checker.skipped = true;
        checker.shownPanel = UpdatePanel{UpdatePanel::Update{galleryUpdate(std::nullopt)}};
        allSaved &= save(updateOverlay(*updateModel, false), name("15-update-panel-skipped"));
        checker.shownPanel = UpdatePanel{UpdatePanel::UpToDate{QStringLiteral("1.0.0")}};
        allSaved &= save(updateOverlay(*updateModel, false), name("16-update-panel-up-to-date"));
        checker.shownPanel =
            UpdatePanel{UpdatePanel::Failed{QStringLiteral("Couldn't check for updates. Try again later.")}};
        allSaved &= save(updateOverlay(*updateModel, false), name("17-update-panel-failed"));

        allSaved &= saveWindow(new SettingsWindow(*updateModel), name("18-settings-skipped"));
        // With no update available and a manual check in progress, the settings window is grabbed
        // in its checking state.
        checker.available.reset();
        checker.checking = true;
        checker.manualCheck = true;
        allSaved &= saveWindow(new SettingsWindow(*updateModel), name("19-settings-checking"));
        allSaved &= saveWindowStates(name);
        allSaved &= saveFiftyFileWindows(name);
        allSaved &= saveHostileNameWindows(name);
        allSaved &= saveFiveSpecWindows(name);
        allSaved &= resultsArea(name);
    }
    // Returns 0 only if every picture in both passes was written.
    return allSaved ? 0 : 1;
}
