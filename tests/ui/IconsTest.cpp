/*
 * Checks that every icon from Icons draws real artwork at a small and a large size, by counting
 * the pixels in its pixmap that are not fully transparent.
 */
#include "ui/Icons.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace pallowmere {
namespace {

int paintedPixels(const QIcon& icon, int size)
{
    const QImage image = icon.pixmap(size, size).toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
        }
    }
    return count;
}

// Every meaning has a picture of our own, at any size a view asks for.
TEST(IconsTest, EveryIconIsDrawnAtAnySize)
{
    // Factories rather than icons, so each icon is built fresh and its index identifies it in
    // failure messages.
    const std::vector<std::function<QIcon()>> icons{
        Icons::findInDocument, Icons::warning,    Icons::removeFile, Icons::exportReceipt,
        Icons::importSpec,     Icons::exportSpec, Icons::back};
    for (std::size_t index = 0; index < icons.size(); ++index) {
        const QIcon icon = icons[index]();
        ASSERT_FALSE(icon.isNull()) << index;
        for (int size : {16, 42}) {
            const int painted = paintedPixels(icon, size);
            // More than size pixels rules out an empty image, and fewer than size squared rules
            // out a solid square. At 16, this means between 17 and 255 painted pixels.
            EXPECT_GT(painted, size) << index << " at " << size;
            EXPECT_LT(painted, size * size) << index << " at " << size;
        }
    }
}

} // namespace
} // namespace pallowmere
