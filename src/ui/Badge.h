#pragma once

#include "specs/SpecVocabulary.h"
#include "ui/Presentation.h"

#include <QWidget>

#include <optional>

namespace pallowmere {

// A short text in a capsule tinted with its colour. The colour is resolved from the palette on every
// paint, so a badge follows a change between light and dark palettes.
class Badge final : public QWidget
{
    Q_OBJECT

public:
    enum class Tint
    {
        accent,
        orange,
        dimmed,
    };

    Badge(const QString& text, Tint tint, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    Tint tint() const { return tint_; }

    // Draws the whole badge at this opacity, for rows shown dimmed.
    void setOpacity(double opacity);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    Tint tint_;
    double opacity_ = 1.0;
};

// The source of a rule or spec ("Court-published", "Baseline", "Court rules + baseline").
Badge* makeSourceBadge(const QString& text, QWidget* parent = nullptr);
Badge* makeEditedByYouBadge(QWidget* parent = nullptr);
Badge* makeSeverityBadge(std::optional<Severity> severity, QWidget* parent = nullptr);

} // namespace pallowmere
