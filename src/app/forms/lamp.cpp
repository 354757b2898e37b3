#include "app/forms/lamp.h"

#include "common/colors.h"

#include <QPainter>

namespace tarmin {

Lamp::Lamp(QWidget *parent, int diameter) : QWidget(parent), diameter_(diameter)
{
    setFixedSize(diameter_, diameter_);
}

void Lamp::setColor(uint32_t platformColor)
{
    if (color_ == platformColor)
        return;
    color_ = platformColor;
    update();
}

QSize Lamp::sizeHint() const { return {diameter_, diameter_}; }

void Lamp::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(colorFromPlatform(color_));
    p.drawEllipse(QRectF(0.5, 0.5, width() - 1.0, height() - 1.0));
}

} // namespace tarmin
