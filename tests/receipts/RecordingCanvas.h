/*
 * A ReceiptCanvas that draws nothing and instead appends each text, line and link call to public
 * vectors in call order, so tests can inspect the page afterwards. Width queries go to the Measure
 * given at construction, which lets one test use real font metrics and another a fixed
 * per-character width. find, findPrefix and count search only the recorded texts.
 */
#pragma once

#include "receipts/ReceiptCanvas.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pallowmere::testing {

// Records what is drawn. Widths come from a given measure: a real font's for page layouts, a
// fixed width per character for the wrapping rules.
class RecordingCanvas : public ReceiptCanvas
{
public:
    struct Text
    {
        std::string text;
        ReceiptFont font;
        double size;
        double grey;
        double x;
        double baselineY;

        // Converts the bottom-up baseline into the distance of the text's top from y = 792,
        // counting the text as reaching 0.77 × size above its baseline. Example: size 10 at
        // baselineY 700 gives 792 − 700 − 7.7 = 84.3.
        double top() const { return 792 - baselineY - 0.77 * size; }
    };
    struct Line
    {
        double x0, y0, x1, y1, grey, lineWidth;
    };
    struct Link
    {
        std::string uri;
        ReceiptRect rect;
    };

    using Measure = std::function<double(std::string_view, ReceiptFont, double)>;

    explicit RecordingCanvas(Measure measureText)
        : measure(std::move(measureText))
    {}

    double width(std::string_view text, ReceiptFont font, double size) override
    {
        // Every call goes to the measure; nothing is cached, so a measure may return different
        // widths for the same text.
        return measure(text, font, size);
    }
    void text(std::string_view text, ReceiptFont font, double size, double grey, double x,
              double baselineY) override
    {
        // The view is copied into an owned string, so the record stays valid after the caller's
        // buffer is gone.
        texts.push_back(Text{std::string(text), font, size, grey, x, baselineY});
    }
    void line(double x0, double y0, double x1, double y1, double grey, double lineWidth) override
    {
        lines.push_back(Line{x0, y0, x1, y1, grey, lineWidth});
    }
    void link(std::string_view uri, const ReceiptRect& rect) override
    {
        links.push_back(Link{std::string(uri), rect});
    }

    // The first text drawn exactly as given.
    std::optional<Text> find(const std::string& text) const
    {
        const auto found =
            std::find_if(texts.begin(), texts.end(), [&](const Text& t) { return t.text == text; });
        // Returns a copy, so drawing more texts, which can reallocate the vector, cannot
        // invalidate the result.
        return found == texts.end() ? std::nullopt : std::optional<Text>(*found);
    }
    // The first text starting with the prefix.
    std::optional<Text> findPrefix(const std::string& prefix) const
    {
        const auto found = std::find_if(texts.begin(), texts.end(),
                                        [&](const Text& t) { return t.text.rfind(prefix, 0) == 0; });
        return found == texts.end() ? std::nullopt : std::optional<Text>(*found);
    }
    std::size_t count(const std::string& text) const
    {
        // Exact matches only; a result of 2 or more shows that the same text was drawn more than
        // once.
        return static_cast<std::size_t>(
            std::count_if(texts.begin(), texts.end(), [&](const Text& t) { return t.text == text; }));
    }

    std::vector<Text> texts;
    std::vector<Line> lines;
    std::vector<Link> links;

private:
    Measure measure;
};

} // namespace pallowmere::testing
