#pragma once
// A box over the whole window: the window dimmed (black at 40 %), a centred
// box in the background colour with a head (title and "Закрыть") and its
// content scrolling inside. The box takes at most 92 % of the window's
// width and 90 % of its height. "Закрыть" and a click on the dimmed part
// outside the box close it.
//
// While open the box holds the keyboard: it takes the focus (on "Закрыть"),
// Tab and Shift+Tab go round its own controls, Escape closes it, and no key
// reaches the window underneath. Closing gives the focus back to the
// widget that had it when the box opened.

#include <QPointer>
#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;

namespace kamuro::ui {

class DialogBox : public QWidget {
    Q_OBJECT
public:
    // `window` is the widget the box covers (the window's content); it owns
    // the box.
    DialogBox(QWidget* window, const QString& title);

    // Takes ownership of `content`, replacing any earlier one.
    void setContent(QWidget* content);
    QWidget* content() const;
    QFrame* box() const { return m_box; }

    void open();

Q_SIGNALS:
    void closed();

public Q_SLOTS:
    void dismiss();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void place();
    QList<QWidget*> tabStops() const;
    void keepFocusInside(QWidget* old, QWidget* now);

    QFrame* m_box;
    QLabel* m_title;
    QScrollArea* m_scroll;
    QPushButton* m_close;
    bool m_open = false;
    QPointer<QWidget> m_opener; // had the focus when the box opened
};

} // namespace kamuro::ui
