#pragma once
// One label's image as a printer would print it: black on white inside a
// 1 px border; enlarged dot for dot, never smoothed; shrunk by area into
// grey levels, so no dot row or column is lost. It is shown at most 560 px
// wide or 1.2 times its width in dots, whichever is smaller, and shrinks
// with its column.

#include <QColor>
#include <QFrame>
#include <QImage>
#include <QPixmap>

namespace kamuro::ui {

class LabelImage : public QFrame {
    Q_OBJECT
    // The colour of the ring that shows the keyboard focus (the theme sets
    // it: qproperty-focusRing).
    Q_PROPERTY(QColor focusRing MEMBER m_focusRing)
public:
    static constexpr int kMaxWidth = 560; // px
    static constexpr double kScale = 1.2; // px per dot at most

    explicit LabelImage(QImage image, QWidget* parent = nullptr);

    const QImage& image() const { return m_image; }
    // `dots` at `size` pixels as painted: nearest dot when enlarging, the
    // average of the covered dots when shrinking.
    static QImage shownImage(const QImage& dots, const QSize& size);
    // The width the image itself takes when `available` px are free.
    int imageWidth(int available) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int imageHeight(int imageWidth) const;

    QImage m_image;
    QColor m_focusRing;
    QPixmap m_scaled; // m_image at the size last painted, in device pixels
};

} // namespace kamuro::ui
