#include "record/grafimage.h"

#include <QPainter>

TGrafImage::TGrafImage(QWidget *parent) : QWidget(parent)
{
    // The bitmap covers the whole image; nothing below it needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
}

void TGrafImage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QColor form = palette().color(QPalette::Window);
    if (Bitmap.isNull()) {
        p.fillRect(rect(), form);
        return;
    }
    p.drawImage(0, 0, Bitmap);
    // Where the image is larger than its picture.
    if (Bitmap.width() < width())
        p.fillRect(Bitmap.width(), 0, width() - Bitmap.width(), height(), form);
    if (Bitmap.height() < height())
        p.fillRect(0, Bitmap.height(), Bitmap.width(), height() - Bitmap.height(), form);
}
