#pragma once
#include <QWidget>

#include <cstdint>

namespace tarmin {

// A round indicator lamp, its colour a platform value (0x00BBGGRR).
class Lamp : public QWidget {
    Q_OBJECT
public:
    explicit Lamp(QWidget *parent = nullptr, int diameter = 20);
    uint32_t color() const { return color_; }
    void setColor(uint32_t platformColor);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    uint32_t color_ = 0xFFFFFF;
    int diameter_;
};

} // namespace tarmin
