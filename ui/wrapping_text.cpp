/*
 * Measures and paints a text through the same layOut(), so the height told to the parent's layout
 * is the one painting takes. Only the height is cached, for one width at a time; a new text or
 * font voids it and calls updateGeometry(), so the parent asks again.
 */
#include "ui/wrapping_text.h"

#include <cmath>

#include <QEvent>
#include <QPainter>
#include <QTextLayout>

namespace kamuro::ui {

namespace {

// Lays `text` out in lines of `width` px; the height they take.
qreal layOut(QTextLayout& layout, qreal width)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width decides how much text the line takes, so it is set before the height is read.
        // Three lines of 15 px land at 0, 15 and 30, and 45 is returned.
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

} // namespace

WrappingText::WrappingText(QWidget* parent) : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void WrappingText::setText(const QString& text)
{
    if (text == m_text) return;
    m_text = text;
    setAccessibleName(text);
    m_cachedWidth = -1;
    updateGeometry();
    update();
}

int WrappingText::heightForWidth(int width) const
{
    if (m_text.isEmpty()) return 0;
    if (width != m_cachedWidth) {
        QTextLayout layout(m_text, font());
        // Rounded up so that the last line is not cut: 30.2 px gives 31. A width of 0 is measured
        // as 1.
        m_cachedHeight = static_cast<int>(std::ceil(layOut(layout, std::max(width, 1))));
        m_cachedWidth = width;
    }
    return m_cachedHeight;
}

QSize WrappingText::sizeHint() const
{
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(m_text), m_text.isEmpty() ? 0 : metrics.height());
}

// Lets a layout make the widget narrower than its longest word, which then breaks inside.
QSize WrappingText::minimumSizeHint() const { return QSize(0, 0); }

void WrappingText::paintEvent(QPaintEvent*)
{
    if (m_text.isEmpty()) return;
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    QTextLayout layout(m_text, font());
    layOut(layout, width());
    layout.draw(&painter, QPointF(0, 0));
}

void WrappingText::changeEvent(QEvent* event)
{
    // The style sheet sets the font at polish time: earlier heights are void.
    if (event->type() == QEvent::FontChange) {
        m_cachedWidth = -1;
        updateGeometry();
    }
    QWidget::changeEvent(event);
}

} // namespace kamuro::ui
