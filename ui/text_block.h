#pragma once
// A text laid out in lines of a given width and painted from that layout.
// The cells of the jobs table are text blocks painted by their row rather
// than widgets of their own: a journal of 300 jobs would otherwise be
// thousands of widgets to show, lay out and paint at every tab switch.

#include <QFont>
#include <QPoint>
#include <QString>
#include <QTextLayout>

class QPainter;

namespace kamuro::ui {

class TextBlock {
public:
    enum class Wrap {
        None,     // one line, never broken (a time)
        Words,    // between words only (a status: its column fits its longest word)
        Anywhere, // between words and, where a word is longer than the line, inside it
        // Between words, on at most two lines; what does not fit there (more
        // lines, or a word longer than the line) is cut with "…" (a name).
        Elided,
    };

    explicit TextBlock(Wrap wrap = Wrap::Anywhere) : m_wrap(wrap) {}

    // Both return whether anything changed; a change drops the last layout.
    bool setText(const QString& text);
    bool setFont(const QFont& font);
    const QString& text() const { return m_text; }

    // The height the text takes in lines of `width` px (0 when empty); lays
    // it out again only when the width, text or font changed.
    int heightAt(int width) const;
    // The width of the text on one line.
    int naturalWidth() const;
    // Whether the last layout cut the text short (Elided only).
    bool elided() const { return m_elided; }
    // Paints the text as last laid out, its first line's top at `topLeft`.
    void draw(QPainter& painter, QPoint topLeft) const;

private:
    Wrap m_wrap;
    QString m_text;
    QFont m_font;
    // The last layout: a cache of the text, font and width above.
    mutable QTextLayout m_layout;
    mutable int m_width = -1; // the width it was made for; -1: none is valid
    mutable int m_height = 0;
    mutable bool m_elided = false;

    // Lays `text` out in lines of `width` px; the height they take.
    qreal layOut(const QString& text, QTextOption::WrapMode mode, int width) const;
    // The lines that fit of the last layout, the last of them cut with
    // "…", as one text whose lines end in line separators.
    QString cutToFit(int width) const;
};

} // namespace kamuro::ui
