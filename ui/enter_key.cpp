#include "ui/enter_key.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>

namespace kamuro::ui {

namespace {

bool isEnter(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress) return false;
    const auto* press = static_cast<const QKeyEvent*>(event);
    const bool plain = (press->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    return plain && (press->key() == Qt::Key_Return || press->key() == Qt::Key_Enter);
}

// Clicks the button Enter was pressed on; a held key clicks once.
bool click(QAbstractButton* button, const QEvent* event)
{
    if (button->isEnabled() && !static_cast<const QKeyEvent*>(event)->isAutoRepeat()) button->click();
    return true;
}

class EnterClicks : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* button = qobject_cast<QAbstractButton*>(watched);
        return button && isEnter(event) && click(button, event);
    }
};

// Sits on the application, because key presses go to whichever widget has
// the focus; acts only on the focused button of its own window.
class WindowEnterClicks : public QObject {
public:
    explicit WindowEnterClicks(QWidget* content) : QObject(content), m_content(content)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!isEnter(event)) return false;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button || button != QApplication::focusWidget() || button->window() != m_content->window()) return false;
        return click(button, event);
    }

private:
    QWidget* m_content;
};

} // namespace

void clickOnEnter(QAbstractButton* button) { button->installEventFilter(new EnterClicks(button)); }

void clickFocusedButtonsOnEnter(QWidget* content) { new WindowEnterClicks(content); }

} // namespace kamuro::ui
