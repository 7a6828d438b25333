#include "ui/label_image.h"

#include <algorithm>
#include <cmath>

#include <QPainter>

namespace kamuro::ui {

namespace {

// `dots` as a 32-bit image, which Qt's smooth scaling averages by area
// (its grey-level path does not always: a large label came out up to 146
// levels off). Qt's own conversion of a 1-bit image goes dot by dot
// through its colour table, some 2 ms a label, which 30 labels shown at
// once make a stall; black and white dots are looked up here from their
// bits.
QImage scalableDots(const QImage& dots)
{
    const QRgb white = qRgb(255, 255, 255), black = qRgb(0, 0, 0);
    const bool blackAndWhite = dots.format() == QImage::Format_Mono && dots.colorCount() == 2 &&
                               (dots.color(0) | dots.color(1)) == white && (dots.color(0) & dots.color(1)) == black;
    QImage shades(dots.size(), QImage::Format_RGB32);
    if (!blackAndWhite || shades.isNull()) return dots.convertToFormat(QImage::Format_Grayscale8);
    const QRgb levels[2] = {dots.color(0), dots.color(1)};
    const int width = dots.width();
    for (int y = 0; y < dots.height(); ++y) {
        const uchar* bits = dots.constScanLine(y);
        auto* line = reinterpret_cast<QRgb*>(shades.scanLine(y));
        for (int x = 0; x < width; ++x) line[x] = levels[(bits[x >> 3] >> (7 - (x & 7))) & 1];
    }
    return shades;
}

} // namespace

LabelImage::LabelImage(QImage image, QWidget* parent) : QFrame(parent), m_image(std::move(image))
{
    setProperty("kind", QStringLiteral("label"));
    // A Tab stop: the keyboard reaches every label, and the page scrolls to
    // the one that has the focus.
    setFocusPolicy(Qt::TabFocus);
    setFrameShape(QFrame::StyledPanel); // the style sheet draws the 1 px border
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int LabelImage::imageWidth(int available) const
{
    int widest = std::min(kMaxWidth, static_cast<int>(std::lround(kScale * m_image.width())));
    return std::max(0, std::min(widest, available));
}

int LabelImage::imageHeight(int imageWidth) const
{
    if (m_image.width() <= 0) return 0;
    return static_cast<int>(std::lround(static_cast<double>(imageWidth) * m_image.height() / m_image.width()));
}

QSize LabelImage::sizeHint() const
{
    int border = 2 * frameWidth();
    int width = imageWidth(kMaxWidth);
    return {width + border, imageHeight(width) + border};
}

QSize LabelImage::minimumSizeHint() const
{
    int border = 2 * frameWidth();
    return {border + 1, border + 1};
}

int LabelImage::heightForWidth(int width) const
{
    int border = 2 * frameWidth();
    return imageHeight(imageWidth(width - border)) + border;
}

QImage LabelImage::shownImage(const QImage& dots, const QSize& size)
{
    if (size.width() >= dots.width() && size.height() >= dots.height())
        return dots.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // Qt's smooth scaling averages every source dot a shown pixel covers
    // when it shrinks; on grey levels a line one dot thin stays as a grey
    // line, where picking the nearest dot drops whole rows and columns.
    return scalableDots(dots).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void LabelImage::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QRect area = contentsRect();
    int width = imageWidth(area.width());
    QSize size(width, std::min(area.height(), imageHeight(width)));
    if (size.isEmpty()) return;
    // Made at the screen's own pixels, so a scaled screen does not blur it
    // again; cached for the size shown.
    const qreal ratio = devicePixelRatioF();
    const QSize pixels(static_cast<int>(std::lround(size.width() * ratio)),
                       static_cast<int>(std::lround(size.height() * ratio)));
    if (m_scaled.size() != pixels) {
        m_scaled = QPixmap::fromImage(shownImage(m_image, pixels));
        m_scaled.setDevicePixelRatio(ratio);
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawPixmap(area.topLeft(), m_scaled);
    // Focused: a ring two pixels wide, the border and the image's outer
    // pixel, so the label keeps its size and its dots their places.
    if (hasFocus() && m_focusRing.isValid()) {
        painter.setPen(QPen(m_focusRing, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

} // namespace kamuro::ui
