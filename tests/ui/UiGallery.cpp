#include "AppModelTestSupport.h"
#include "specs/SpecLoader.h"
#include "ui/Badge.h"
#include "ui/FileResultDelegate.h"
#include "ui/FileResultListModel.h"
#include "ui/Icons.h"
#include "ui/Presentation.h"
#include "ui/ResultsArea.h"
#include "ui/SpecCard.h"
#include "ui/SpecRuleRow.h"

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QListView>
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
    palette.setColor(QPalette::PlaceholderText, QColor(0x8a, 0x8a, 0x90));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x7a, 0x7a, 0x80));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x7a, 0x7a, 0x80));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x7a, 0x7a, 0x80));
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x4a, 0x5a, 0x6e));
    return palette;
}

Spec builtIn(const char* name)
{
    return SpecLoader::loadBuiltIn(name);
}

QWidget* page(int width)
{
    auto* widget = new QWidget;
    widget->setAutoFillBackground(true);
    widget->setFixedWidth(width);
    return widget;
}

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
    QWidget* widget = page(3 * 280 + 2 * 12 + 24);
    auto* layout = new QGridLayout(widget);
    layout->setSpacing(12);
    for (int column = 0; column < 3; ++column) {
        layout->setColumnStretch(column, 1);
        layout->setColumnMinimumWidth(column, 280);
    }
    Spec imported = builtIn("baseline-generic").markedUserProvided();
    imported.id = "imported";
    imported.name = "Superior Court of California, County of Los Angeles: civil e-filing (unlimited and "
                    "limited civil cases)";
    imported.issuer = "Superior Court of California, County of Los Angeles, Civil Division";
    imported.source.checkedAt.clear();
    layout->addWidget(new SpecCard(builtIn("us-cacd-efiling"), true), 0, 0);
    layout->addWidget(new SpecCard(builtIn("baseline-generic"), false), 0, 1);
    layout->addWidget(new SpecCard(imported, false), 0, 2);
    auto* disabled = new SpecCard(builtIn("us-cacd-efiling"), true);
    disabled->setEnabled(false);
    layout->addWidget(disabled, 1, 0);
    auto* focused = new SpecCard(builtIn("baseline-generic"), false);
    layout->addWidget(focused, 1, 1);
    focused->setFocus();
    return widget;
}

std::vector<FileCheckResult> mixedResults()
{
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
    results.push_back(file("04-locked.pdf", FileConclusion::skipped, std::nullopt, std::nullopt));
    FileCheckResult warned =
        file("05-declaration-of-a-witness-with-a-rather-long-name-that-will-not-fit-in-one-"
             "row-of-the-list.pdf",
             FileConclusion::passesThisSpec, 1'000'000, 1);
    warned.outcomes = {outcome(RuleID::annotations, RuleStatus::warning),
                       outcome(RuleID::fileName, RuleStatus::warning)};
    results.push_back(warned);
    return results;
}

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
    auto* layout = new QGridLayout(widget);
    const std::vector<std::function<QIcon()>> makers{
        Icons::findInDocument, Icons::warning,    Icons::removeFile, Icons::exportReceipt,
        Icons::importSpec,     Icons::exportSpec, Icons::back};
    for (int pass = 0; pass < 2; ++pass) {
        Icons::setOwnIconsOnly(pass == 1);
        layout->addWidget(new QLabel(pass == 0 ? QStringLiteral("Theme") : QStringLiteral("Own")), pass, 0);
        for (std::size_t index = 0; index < makers.size(); ++index) {
            auto* label = new QLabel;
            label->setPixmap(makers[index]().pixmap(24, 24));
            layout->addWidget(label, pass, static_cast<int>(index) + 1);
        }
    }
    return widget;
}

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
    std::vector<FileCheckResult> results = mixedResults();
    std::vector<std::filesystem::path> paths;
    for (const FileCheckResult& result : results) {
        paths.push_back(result.path);
    }
    AppModelTestAccess::setFiles(*model, paths);
    model->runCheck();
    fixture.engine->send(CheckEvent::started(static_cast<int>(results.size())));
    BatchResult batch;
    batch.files = std::move(results);
    fixture.engine->send(CheckEvent::finished(std::move(batch)));
    QCoreApplication::sendPostedEvents();

    const std::unique_ptr<ResultsArea> area = std::make_unique<ResultsArea>(*model);
    area->setAutoFillBackground(true);
    area->resize(1000, 640);
    area->show();
    bool saved = saveAsShown(area.get(), name("07-results"));
    model->setRuleFilter(RuleID::pageGeometry);
    saved &= saveAsShown(area.get(), name("08-results-filtered"));
    model->setRuleFilter(RuleID::encryption);
    saved &= saveAsShown(area.get(), name("09-results-no-match"));
    model->setRuleFilter(std::nullopt);
    model->setSelectedResultID(paths[2]);
    saved &= saveAsShown(area.get(), name("10-results-undetermined"));
    model->setSelectedResultID(paths[1]);
    area->findChild<QPushButton*>(QStringLiteral("fullValuesButton"))->click();
    // The metadata rule's row, with its full value, is the last one.
    QCoreApplication::processEvents();
    QScrollBar* detail = area->findChild<QWidget*>(QStringLiteral("detailPane"))
                             ->findChild<QScrollArea*>()
                             ->verticalScrollBar();
    detail->setValue(detail->maximum());
    saved &= saveAsShown(area.get(), name("11-results-full-values"));
    return saved;
}

bool save(QWidget* widget, const QString& path)
{
    // Wrapped texts need the height their width asks for, which adjustSize() does not give a page.
    QLayout* layout = widget->layout();
    layout->activate();
    const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(widget->width())
                                                   : layout->totalSizeHint().height();
    widget->setFixedHeight(height);
    widget->show();
    QCoreApplication::processEvents();
    const bool saved = widget->grab().save(path);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    delete widget;
    return saved;
}

} // namespace
} // namespace pallowmere

int main(int argc, char** argv)
{
    using namespace pallowmere;
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: ui_gallery <output folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    Icons::setUpTheme();

    Spec edited = SpecLoader::loadBuiltIn("us-cacd-efiling");
    edited.rules[0].userModified = true;
    edited.rules[8].userModified = true;
    FileResultListModel results;
    results.setResults(mixedResults());

    bool allSaved = true;
    const QPalette light = QApplication::style()->standardPalette();
    for (const auto& [palette, suffix] : {std::pair{light, "light"}, std::pair{darkPalette(), "dark"}}) {
        QApplication::setPalette(palette);
        const auto name = [&](const char* state) {
            return folder.filePath(
                QStringLiteral("%1-%2.png").arg(QLatin1String(state), QLatin1String(suffix)));
        };
        Icons::setOwnIconsOnly(true);
        allSaved &= save(badges(), name("01-badges"));
        allSaved &= save(specCards(), name("02-spec-cards"));
        allSaved &= save(resultList(&results), name("03-result-rows"));
        allSaved &= save(ruleRows(builtIn("us-cacd-efiling")), name("04-rule-rows-court"));
        allSaved &= save(ruleRows(edited), name("05-rule-rows-edited"));
        allSaved &= save(icons(), name("06-icons"));
        allSaved &= resultsArea(name);
    }
    return allSaved ? 0 : 1;
}
