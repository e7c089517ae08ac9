#pragma once
// A round lamp: a circle filled with its brush colour inside its rectangle.
// What the colour means is for its owner to describe.
#include <QColor>
#include <QWidget>

class TShape : public QWidget {
    Q_OBJECT
public:
    explicit TShape(QWidget* parent = nullptr);
    QColor brushColor() const { return brush_; }
    void setBrushColor(const QColor& colour);
protected:
    void paintEvent(QPaintEvent* event) override;
private:
    QColor brush_ = Qt::white;
};
