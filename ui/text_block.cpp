#include "ui/text_block.h"

#include <cmath>

#include <QFontMetrics>
#include <QPainter>
#include <QTextOption>

namespace kamuro::ui {

namespace {

constexpr int kElidedLines = 2; // the most lines an elided text takes

QTextOption::WrapMode wrapMode(TextBlock::Wrap wrap)
{
    switch (wrap) {
    case TextBlock::Wrap::None: return QTextOption::NoWrap;
    case TextBlock::Wrap::Words: return QTextOption::WordWrap;
    case TextBlock::Wrap::Anywhere: return QTextOption::WrapAtWordBoundaryOrAnywhere;
    case TextBlock::Wrap::Elided: return QTextOption::WordWrap;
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
    qreal height = layOut(m_text, wrapMode(m_wrap), width);
    m_elided = false;
    if (m_wrap == Wrap::Elided) {
        const QString cut = cutToFit(width);
        if (!cut.isEmpty()) {
            // Line separators end the lines where the cut put them.
            height = layOut(cut, QTextOption::NoWrap, width);
            m_elided = true;
        }
    }
    m_width = width;
    m_height = static_cast<int>(std::ceil(height));
    return m_height;
}

qreal TextBlock::layOut(const QString& text, QTextOption::WrapMode mode, int width) const
{
    m_layout.clearLayout();
    m_layout.setText(text);
    m_layout.setFont(m_font);
    QTextOption option;
    option.setWrapMode(mode);
    m_layout.setTextOption(option);
    qreal height = 0;
    m_layout.beginLayout();
    for (QTextLine line = m_layout.createLine(); line.isValid(); line = m_layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    m_layout.endLayout();
    return height;
}

QString TextBlock::cutToFit(int width) const
{
    const int count = m_layout.lineCount();
    int cutAt = -1; // the first line that does not fit as it is
    for (int i = 0; i < count && cutAt < 0; ++i) {
        if (m_layout.lineAt(i).naturalTextWidth() > width)
            cutAt = i;
        else if (i == kElidedLines - 1 && count > kElidedLines)
            cutAt = i;
    }
    if (cutAt < 0) return QString();
    QStringList lines;
    for (int i = 0; i < cutAt; ++i) {
        const QTextLine line = m_layout.lineAt(i);
        lines << m_text.mid(line.textStart(), line.textLength()).trimmed();
    }
    const QString rest = m_text.mid(m_layout.lineAt(cutAt).textStart()).trimmed();
    lines << QFontMetrics(m_font).elidedText(rest, Qt::ElideRight, width);
    return lines.join(QChar::LineSeparator);
}

int TextBlock::naturalWidth() const { return QFontMetrics(m_font).horizontalAdvance(m_text); }

void TextBlock::draw(QPainter& painter, QPoint topLeft) const
{
    if (m_text.isEmpty() || m_width < 0) return;
    m_layout.draw(&painter, topLeft);
}

} // namespace kamuro::ui
