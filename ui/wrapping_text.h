#pragma once
// A text that wraps at word boundaries and, where a word is longer than the
// line (a folder path, a printer's address), anywhere inside the word, so a
// narrow table cell never hides part of it. Font and colour come from the
// style sheet like a label's.

#include <QWidget>

namespace kamuro::ui {

class WrappingText : public QWidget {
    Q_OBJECT
public:
    explicit WrappingText(QWidget* parent = nullptr);

    // Sets the text and the accessible name; no layout work when unchanged.
    void setText(const QString& text);
    const QString& text() const { return m_text; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString m_text;
    mutable int m_cachedWidth = -1;  // heightForWidth is asked often with the same width
    mutable int m_cachedHeight = 0;
};

} // namespace kamuro::ui
