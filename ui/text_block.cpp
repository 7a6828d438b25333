#include "ui/text_block.h"

#include <cmath>

#include <QFontMetrics>
#include <QPainter>
#include <QTextOption>

namespace kamuro::ui {

namespace {

QTextOption::WrapMode wrapMode(TextBlock::Wrap wrap)
{
    switch (wrap) {
    case TextBlock::Wrap::None: return QTextOption::NoWrap;
    case TextBlock::Wrap::Words: return QTextOption::WordWrap;
    case TextBlock::Wrap::Anywhere: return QTextOption::WrapAtWordBoundaryOrAnywhere;
    }
    return QTextOption::WrapAtWordBoundaryOrAnywhere;
}

} // namespace

bool TextBlock::setText(const QString& text)
{
    if (text == m_text) return false;
    m_text = text;
    m_width = -1;
    return true;
}

bool TextBlock::setFont(const QFont& font)
{
    if (font == m_font) return false;
    m_font = font;
    m_width = -1;
    return true;
}

int TextBlock::heightAt(int width) const
{
    if (m_text.isEmpty()) return 0;
    width = std::max(width, 1);
    if (width == m_width) return m_height;
    m_layout.clearLayout();
    m_layout.setText(m_text);
    m_layout.setFont(m_font);
    QTextOption option;
    option.setWrapMode(wrapMode(m_wrap));
    m_layout.setTextOption(option);
    qreal height = 0;
    m_layout.beginLayout();
    for (QTextLine line = m_layout.createLine(); line.isValid(); line = m_layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    m_layout.endLayout();
    m_width = width;
    m_height = static_cast<int>(std::ceil(height));
    return m_height;
}

int TextBlock::naturalWidth() const { return QFontMetrics(m_font).horizontalAdvance(m_text); }

void TextBlock::draw(QPainter& painter, QPoint topLeft) const
{
    if (m_text.isEmpty() || m_width < 0) return;
    m_layout.draw(&painter, topLeft);
}

} // namespace kamuro::ui
