// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <QImage>
#include <QWidget>

namespace quillane::app {

// Shows one picture as large as fits, in whole multiples of its size (or whole fractions when
// even one pixel per pixel does not fit), nearest neighbour: Apple II pixels stay sharp squares.
class PictureView : public QWidget {
    Q_OBJECT
public:
    explicit PictureView(QWidget *parent = nullptr);

    void setImage(const QImage &image);
    const QImage &image() const { return image_; }

    // The factor the picture is drawn at in the view's present size: 2 is twice the size,
    // -2 half of it.
    int scale() const;
    // Where the picture is drawn, centred in the view.
    QRect pictureRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage image_;
};

} // namespace quillane::app
