#pragma once
// The graph's image: shows its bitmap at the top-left corner, neither stretched out nor in.
#include <QImage>
#include <QWidget>

class TGrafImage : public QWidget
{
public:
    explicit TGrafImage(QWidget *parent = nullptr);
    // The picture the graph paints into; shown by the next repaint.
    QImage Bitmap;

protected:
    void paintEvent(QPaintEvent *e) override;
};
