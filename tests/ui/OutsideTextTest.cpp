/*
 * Checks that no text shown by the main window, its open dialogs or a saved receipt carries an
 * explicit Unicode direction control, even when file names, folders, a spec's own texts, evidence
 * and an error message are built around one. shownTexts gathers each visible top-level widget's
 * text properties, item-view cells by role and action texts. It also paints each root into
 * TextRecorder, whose paint engine keeps only the text items drawn. hostileSpec and checked plant
 * the control into a spec document and into fake check results. The test then walks one batch from
 * spec detail through listing, running, results, full values, the receipt and an alert, checking
 * at each step with directionControlsIn.
 */
#include "MainWindowTestSupport.h"
#include "PDFToText.h"
#include "TemporaryFolder.h"
#include "base/UnicodeText.h"
#include "specs/JSONValue.h"
#include "ui/ClampedLabel.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPushButton>
#include <QTextItem>

#include <algorithm>
#include <climits>
#include <fstream>
#include <string_view>

namespace pallowmere {
namespace {

namespace fs = std::filesystem;
using testing::MainWindowTest;

// Records the text of everything painted on it, as a person would read it off the screen.
class TextRecorder final : public QPaintDevice
{
public:
    // engine_ keeps a reference to texts_; texts_ is declared first, so it is built before the
    // engine receives it.
    explicit TextRecorder(QSize size)
        : engine_(texts_)
        , size_(size)
    {}
    ~TextRecorder() override = default;
    TextRecorder(const TextRecorder&) = delete;
    TextRecorder& operator=(const TextRecorder&) = delete;

    // engine_ is mutable because this override is const, yet it must hand QPainter a non-const
    // engine.
    QPaintEngine* paintEngine() const override { return &engine_; }
    const QStringList& texts() const { return texts_; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return size_.width();
        case PdmHeight:
            return size_.height();
        case PdmWidthMM:
            // Converts pixels at 96 dpi to millimetres (25.4 mm per inch): 960 pixels give 254 mm.
            return size_.width() * 254 / 960;
        case PdmHeightMM:
            return size_.height() * 254 / 960;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // Reports the scale factor as the ratio 1 multiplied by devicePixelRatioFScale().
            return static_cast<int>(devicePixelRatioFScale());
        default:
            // Every other metric reads as 0.
            return 0;
        }
    }

private:
    // Discards all drawing except text items, so rendering a widget leaves only the strings it
    // painted.
    class Engine final : public QPaintEngine
    {
    public:
        explicit Engine(QStringList& texts)
            : QPaintEngine(AllFeatures)
            , texts_(texts)
        {}

        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        // Each text item is appended as drawn, so painted texts keep paint order.
        void drawTextItem(const QPointF&, const QTextItem& item) override { texts_ << item.text(); }
        Type type() const override { return User; }

    private:
        QStringList& texts_;
    };

    QStringList texts_;
    mutable Engine engine_;
    QSize size_;
};

struct ShownText
{
    // A label such as "QLabel titleLabel text" naming where the text came from, used only in
    // failure messages.
    QString where;
    QString text;
};

// Reads only top-level rows, since index() is called without a parent, and six text roles for each
// cell. Each cell is labelled, for example, "... row 2 role 3"; a view without a model adds
// nothing.
void addModelTexts(const QAbstractItemView& view, const QString& where, std::vector<ShownText>& texts)
{
    const QAbstractItemModel* model = view.model();
    if (model == nullptr) {
        return;
    }
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex index = model->index(row, column);
            for (const int role : {Qt::DisplayRole, Qt::ToolTipRole, Qt::AccessibleTextRole,
                                   Qt::AccessibleDescriptionRole, Qt::StatusTipRole, Qt::WhatsThisRole}) {
                texts.push_back({where + QStringLiteral(" row ") + QString::number(row) +
                                     QStringLiteral(" role ") + QString::number(role),
                                 index.data(role).toString()});
            }
        }
    }
}

// Every text a person or an assistive tool can get from the window and its dialogs: each widget's own
// texts, the rows of every item view, the actions of the menus, and what is painted.
std::vector<ShownText> shownTexts(const QWidget& window)
{
    std::vector<ShownText> texts;
    // The window comes first, then every other top-level widget that is visible at this moment, so
    // open dialogs are searched and hidden ones are not.
    QList<const QWidget*> roots{&window};
    for (const QWidget* top : QApplication::topLevelWidgets()) {
        if (top != &window && top->isVisible()) {
            roots << top;
        }
    }
    for (const QWidget* root : roots) {
        QList<const QWidget*> widgets{root};
        // findChildren searches recursively, so nested widgets at any depth are collected.
        for (const QWidget* child : root->findChildren<QWidget*>()) {
            widgets << child;
        }
        for (const QWidget* widget : widgets) {
            const QString where = QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ') +
                                  widget->objectName();
            // Empty properties are recorded too; they hold no control, so they never show up as
            // findings.
            texts.push_back({where + QStringLiteral(" title"), widget->windowTitle()});
            texts.push_back({where + QStringLiteral(" tooltip"), widget->toolTip()});
            texts.push_back({where + QStringLiteral(" status tip"), widget->statusTip()});
            texts.push_back({where + QStringLiteral(" accessible name"), widget->accessibleName()});
            texts.push_back(
                {where + QStringLiteral(" accessible description"), widget->accessibleDescription()});
            if (const auto* label = qobject_cast<const QLabel*>(widget)) {
                texts.push_back({where + QStringLiteral(" text"), label->text()});
            }
            if (const auto* label = qobject_cast<const ClampedLabel*>(widget)) {
                texts.push_back({where + QStringLiteral(" text"), label->text()});
            }
            if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
                texts.push_back({where + QStringLiteral(" text"), button->text()});
            }
            if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
                texts.push_back({where + QStringLiteral(" text"), edit->text()});
                texts.push_back({where + QStringLiteral(" placeholder"), edit->placeholderText()});
            }
            if (const auto* view = qobject_cast<const QAbstractItemView*>(widget)) {
                addModelTexts(*view, where, texts);
            }
            // Actions attached to a widget, such as menu entries, are read through their text and
            // tooltip.
            for (const QAction* action : widget->actions()) {
                texts.push_back({where + QStringLiteral(" action"), action->text()});
                texts.push_back({where + QStringLiteral(" action tooltip"), action->toolTip()});
            }
        }
        // Each root is rendered at its own size; const_cast is needed because render() is not
        // const.
        TextRecorder recorder(root->size());
        const_cast<QWidget*>(root)->render(&recorder);
        for (const QString& painted : recorder.texts()) {
            texts.push_back({QStringLiteral("painted in ") + root->objectName(), painted});
        }
    }
    return texts;
}

bool holdsDirectionControl(const QString& text)
{
    // Decodes the UTF-8 into whole scalar values, so a control is recognised as one code point
    // rather than as separate bytes.
    const std::u32string scalars = UnicodeText::scalars(text.toStdString());
    return std::any_of(scalars.begin(), scalars.end(), UnicodeText::isExplicitDirectionControl);
}

// The texts that hold a direction control, each with the place it is shown.
QStringList directionControlsIn(const std::vector<ShownText>& texts)
{
    QStringList found;
    for (const ShownText& shown : texts) {
        if (holdsDirectionControl(shown.text)) {
            found << shown.where + QStringLiteral(": ") + shown.text;
        }
    }
    return found;
}

bool anyTextContains(const std::vector<ShownText>& texts, const QString& part)
{
    return std::any_of(texts.begin(), texts.end(),
                       [&](const ShownText& shown) { return shown.text.contains(part); });
}

// Encodes one scalar as UTF-8, the form the file names and JSON texts are built from.
std::string utf8(char32_t scalar)
{
    std::string text;
    UnicodeText::appendUTF8(text, scalar);
    return text;
}

// A spec document that puts the character into every text of its own that the window shows.
JSONValue hostileSpec(const std::string& control)
{
    // The name and issuer get the control twice, for example "Spec <c>evil<c> name".
    JSONValue document = *userSpecDocument("hostile")
                              .withString("name", "Spec " + control + "evil" + control + " name")
                              ->withString("issuer", "Court " + control + "of" + control + " Nowhere");
    std::string text = document.toJSON(JSONValue::Layout::pretty);
    // For each key found in the pretty JSON, the search skips the key and one character after it,
    // then finds the next quote, which opens the value. The insertion goes just after that quote,
    // so a value "x" becomes "in<c>side x". Only the first occurrence of a key is changed, and
    // absent keys are skipped.
    for (const std::string_view key :
         {"\"description\"", "\"document\"", "\"section\"", "\"url\"", "\"notes\""}) {
        const auto at = text.find(key);
        if (at != std::string::npos) {
            text.insert(text.find('"', at + key.size() + 1) + 1, "in" + control + "side ");
        }
    }
    // Re-parsing turns the edited text back into a document the fake spec store can hold.
    return JSONValue::parse(text);
}

FileCheckResult checked(const fs::path& file, const std::string& control)
{
    // Every file gets the same two outcomes: a blocking file-name failure whose evidence quotes
    // the control, and an advisory metadata warning whose masked detail "S***" hides a full detail
    // holding the control.
    FileCheckResult result = finishedFile(file);
    result.byteSize = 1000;
    result.pageCount = 1;
    result.conclusion = FileConclusion::doesNotMatchThisSpec;
    result.outcomes = {
        RuleOutcome{
            .rule = RuleID::fileName,
            .severity = Severity::blocking,
            .status = RuleStatus::fail,
            .evidence = {RuleEvidence{.kind = EvidenceKind::characterIndex,
                                      .page = std::nullopt,
                                      .field = "name",
                                      .detail = "Character \"" + control + "\" at index 9 is outside ascii",
                                      .fullDetail = std::nullopt}},
            .reason = "File name " + control + "does not match this spec."},
        RuleOutcome{.rule = RuleID::metadata,
                    .severity = Severity::advisory,
                    .status = RuleStatus::warning,
                    .evidence = {RuleEvidence{.kind = EvidenceKind::field,
                                              .page = std::nullopt,
                                              .field = "Ti" + control + "tle",
                                              .detail = "S***",
                                              .fullDetail = "Secret " + control + "value"}},
                    .reason = std::nullopt},
    };
    return result;
}

class OutsideTextTest : public MainWindowTest
{};

// File names, a folder, a spec's own texts, evidence and a message holding each explicit direction control,
// through a batch: no text the window or the receipt shows holds one, and evidence names it.
TEST_F(OutsideTextTest, NoShownTextHoldsADirectionControl)
{
    // Each of the nine scalars gets its own pass, with a fresh folder, spec and window.
    for (const char32_t scalar : {U'\u202A', U'\u202B', U'\u202C', U'\u202D', U'\u202E', U'\u2066', U'\u2067',
                                  U'\u2068', U'\u2069'}) {
        const std::string control = utf8(scalar);
        const QString named = QStringLiteral("U+%1").arg(static_cast<uint>(scalar), 4, 16).toUpper();
        SCOPED_TRACE(named.toStdString());
        // Returns the collected texts so later steps can look for expected wording in them.
        const auto expectNoneShown = [&](const char* state) {
            const std::vector<ShownText> texts = shownTexts(*window);
            EXPECT_EQ(directionControlsIn(texts), QStringList()) << state;
            return texts;
        };

        testing::TemporaryFolder temporary;
        const fs::path folder = temporary.path() / ("case " + control + "files");
        // The folder and two of the three paths carry the control; the file under the subfolder is
        // listed only because subfolders are included below.
        const std::vector<fs::path> files{folder / ("invoice30" + control + "exe.pdf"), folder / "brief.pdf",
                                          folder / ("sub" + control + "folder") / "brief.pdf"};
        for (const fs::path& file : files) {
            fs::create_directories(file.parent_path());
            // Writes a minimal PDF header so that each file exists on disk for the folder listing.
            std::ofstream(file) << "%PDF-1.4\n";
        }
        // Set before makeWindow(), which builds a new model and window, so this pass's spec is
        // already stored when they are made.
        fixture.specStore->saved = {hostileSpec(control)};
        makeWindow();
        // The card's click: the spec is chosen and its screen opens.
        model->showSpecDetail("hostile");
        // Delivers posted events so the window reflects the model change before its texts are
        // read.
        QCoreApplication::sendPostedEvents();
        expectNoneShown("the spec's detail screen");
        model->closeSpecDetail();
        model->setIncludeSubfolders(true);
        fixture.openFileChooser->answers.push_back({folder});
        model->chooseFolder();
        // All three files, including the one in the subfolder, must be listed.
        ASSERT_EQ(model->files().size(), files.size());
        expectNoneShown("files listed");

        model->runCheck();
        // The index of the run that runCheck() just started, used to address the fake engine's
        // events to it.
        const std::size_t run = fixture.engine->runs.size() - 1;
        fixture.engine->send(CheckEvent::started(static_cast<int>(files.size())), run);
        // Two of three files finish, with the hostile name finishing last; the third is still
        // pending, so the run is still in progress.
        fixture.publishFinished({checked(files[1], control), checked(files[0], control)});
        ASSERT_TRUE(model->isRunning());
        expectNoneShown("running, the hostile file finished last");

        // The final batch carries all three files with the same planted outcomes.
        BatchResult batch;
        for (const fs::path& file : files) {
            batch.files.push_back(checked(file, control));
        }
        fixture.engine->send(CheckEvent::finished(std::move(batch)), run);
        QCoreApplication::sendPostedEvents();
        ASSERT_TRUE(model->hasResults());
        // Selects the hostile file so its details, and therefore its evidence, are on screen.
        model->setSelectedResultID(files[0]);
        QCoreApplication::sendPostedEvents();
        std::vector<ShownText> texts = expectNoneShown("results, the hostile file's details");
        // The evidence must name the character in the "U+XXXX" form instead of quoting it raw.
        EXPECT_TRUE(
            anyTextContains(texts, QStringLiteral("Character \"") + named + QStringLiteral("\" at index 9")))
            << "the evidence names the character it quotes";
        // Revealing full values shows the full detail, where "Secret <c>value" must appear with
        // the control named in "U+XXXX" form.
        window->findChild<QPushButton*>(QStringLiteral("fullValuesButton"))->click();
        texts = expectNoneShown("results with full values");
        EXPECT_TRUE(anyTextContains(texts, QStringLiteral("Secret ") + named + QStringLiteral("value")));

        const fs::path receipt = temporary.path() / "receipt.pdf";
        fixture.saveReceipt(*model, receipt);
        const std::string receiptText = testing::pdftotext(receipt);
        // The receipt must still show the file name around the control while holding no control
        // itself.
        EXPECT_NE(receiptText.find("invoice30"), std::string::npos);
        EXPECT_FALSE(holdsDirectionControl(QString::fromStdString(receiptText))) << receiptText;

        // The path in the message carries the control through the folder name.
        model->setErrorMessage(QStringLiteral("Could not read ") + QString::fromStdString(files[0].string()));
        QCoreApplication::sendPostedEvents();
        expectNoneShown("an alert quoting a path");
        // Clearing the alert leaves no error message on the model when the next pass begins.
        model->setErrorMessage(std::nullopt);
    }
}

} // namespace
} // namespace pallowmere
