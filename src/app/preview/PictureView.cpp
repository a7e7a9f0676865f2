// SPDX-License-Identifier: Apache-2.0
#include "app/preview/PictureView.h"

#include <QPainter>

#include <algorithm>

namespace quillane::app {

// Paints an image centred on a dark background, enlarged by a whole factor or reduced by a whole
// divisor. scale() picks the factor from the view's current size, pictureRect() turns it into a
// rectangle and paintEvent() draws there; the factor is worked out afresh each time, not stored.
PictureView::PictureView(QWidget *parent)
    : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette dark = palette();
    dark.setColor(QPalette::Window, QColor(0x30, 0x30, 0x30));
    setPalette(dark);
}

void PictureView::setImage(const QImage &image)
{
    image_ = image;
    // sizeHint() depends on the image, so the layout has to ask for it again.
    updateGeometry();
    update();
}

int PictureView::scale() const
{
    if (image_.isNull())
        return 1;
    const int across = width() / image_.width();
    const int down = height() / image_.height();
    const int fits = std::min(across, down);
    if (fits >= 1)
        return fits;
    // Too large for the view: the smallest whole fraction that fits.
    int divisor = 2;
    while (image_.width() / divisor > width() || image_.height() / divisor > height())
        ++divisor;
    // Negative means a reduction: 1000x600 in a 400x400 view is still 500 wide at 2, fits at 3 as
    // 333x200, and gives -3.
    return -divisor;
}

QRect PictureView::pictureRect() const
{
    if (image_.isNull())
        return {};
    const int factor = scale();
    const QSize size = factor > 0 ? image_.size() * factor
                                  : QSize(image_.width() / -factor, image_.height() / -factor);
    return { QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size };
}

QSize PictureView::sizeHint() const
{
    if (image_.isNull())
        return { 320, 200 };
    // Small pictures open at twice their size.
    const int factor = image_.width() <= 320 && image_.height() <= 240 ? 2 : 1;
    return image_.size() * factor;
}

QSize PictureView::minimumSizeHint() const
{
    return { 64, 64 };
}

void PictureView::paintEvent(QPaintEvent *)
{
    if (image_.isNull())
        return;
    QPainter painter(this);
    // Without smoothing, enlarged pixels stay sharp-edged blocks.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(pictureRect(), image_);
}

} // namespace quillane::app
