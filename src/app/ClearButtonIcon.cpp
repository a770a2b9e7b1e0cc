/*
 * Paints the clear button's picture in code, on a transparent image that is then turned into a
 * pixmap.
 */
#include "app/ClearButtonIcon.h"

#include <QImage>
#include <QPainter>

namespace {

constexpr int kSize = 16;
const QColor kFace(255, 69, 0); // orange-red
const QColor kRim(0, 0, 0);
const QColor kCross(255, 182, 193); // light pink

QImage drawClearButton()
{
    QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The block ends the painter before the image is returned.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(kRim, 1.0));
        p.setBrush(kFace);
        // The one pixel pen is centred on the outline, so an inset of 0.5 keeps the rim within 0
        // to 16.
        p.drawEllipse(QRectF(0.5, 0.5, kSize - 1.0, kSize - 1.0));

        p.setPen(QPen(kCross, 2.0, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(4.0, 4.0), QPointF(12.0, 12.0));
        p.drawLine(QPointF(12.0, 4.0), QPointF(4.0, 12.0));
    }
    return image;
}

} // namespace

QPixmap clearButtonPixmap()
{
    return QPixmap::fromImage(drawClearButton());
}
