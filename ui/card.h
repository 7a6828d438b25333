#pragma once
// A card of a view: the panel colour, a line border, 8 px corners, an
// optional title on top and the card's own rows below it.

#include <QFrame>

class QLabel;
class QVBoxLayout;

namespace kamuro::ui {

class Card : public QFrame {
    Q_OBJECT
public:
    // An empty `title` shows no title row.
    explicit Card(const QString& title = QString(), QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QLabel* titleLabel() const { return m_title; }
    // Where the card's rows go, below the title.
    QVBoxLayout* body() const { return m_body; }

private:
    QLabel* m_title;
    QVBoxLayout* m_body;
};

} // namespace kamuro::ui
