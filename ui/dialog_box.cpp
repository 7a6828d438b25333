#include "ui/dialog_box.h"

#include <algorithm>

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kamuro::ui {

namespace {

const char* const kCloseText = "Закрыть";
constexpr double kMaxWidth = 0.92; // of the window
constexpr double kMaxHeight = 0.90;
constexpr int kOverlayAlpha = 102; // black at 40 %
constexpr int kPadding = 16;

} // namespace

DialogBox::DialogBox(QWidget* window, const QString& title) : QWidget(window)
{
    setObjectName(QStringLiteral("dialogOverlay"));
    hide();
    m_box = new QFrame(this);
    m_box->setObjectName(QStringLiteral("dialogBox"));

    m_title = new QLabel(title);
    m_title->setObjectName(QStringLiteral("dialogTitle"));
    m_title->setWordWrap(true);
    m_close = new QPushButton(QString::fromUtf8(kCloseText));
    m_close->setObjectName(QStringLiteral("dialogClose"));
    m_close->setAutoDefault(true); // Enter presses it, as Space does
    m_close->setCursor(Qt::PointingHandCursor);
    connect(m_close, &QPushButton::clicked, this, &DialogBox::dismiss);

    auto* head = new QHBoxLayout;
    head->addWidget(m_title, 1);
    head->addWidget(m_close, 0, Qt::AlignTop);

    m_scroll = new QScrollArea;
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Not a Tab stop of its own: it would hold the focus with nothing to
    // show for it. It still scrolls a focused control into view.
    m_scroll->setFocusPolicy(Qt::NoFocus);

    auto* layout = new QVBoxLayout(m_box);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->setSpacing(12);
    layout->addLayout(head);
    layout->addWidget(m_scroll, 1);

    window->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, &DialogBox::keepFocusInside);
}

void DialogBox::setContent(QWidget* content)
{
    content->setObjectName(content->objectName().isEmpty() ? QStringLiteral("scrollPage") : content->objectName());
    delete m_scroll->takeWidget();
    m_scroll->setWidget(content);
    if (isVisible()) place();
}

QWidget* DialogBox::content() const { return m_scroll->widget(); }

void DialogBox::open()
{
    QWidget* focused = QApplication::focusWidget();
    if (!m_open && focused && !isAncestorOf(focused)) m_opener = focused;
    m_open = true;
    place();
    show();
    raise();
    m_close->setFocus(Qt::OtherFocusReason);
}

void DialogBox::dismiss()
{
    if (!m_open) return;
    m_open = false;
    hide();
    if (m_opener && m_opener->isVisible() && m_opener->isEnabled()) m_opener->setFocus(Qt::OtherFocusReason);
    m_opener = nullptr;
    Q_EMIT closed();
}

void DialogBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) dismiss();
    // Taken either way: what the box's controls leave does not go on to the
    // window underneath.
    event->accept();
}

QList<QWidget*> DialogBox::tabStops() const
{
    QList<QWidget*> stops;
    for (QWidget* widget = m_box->nextInFocusChain(); widget != m_box; widget = widget->nextInFocusChain()) {
        if (!m_box->isAncestorOf(widget)) continue;
        if (widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus)) stops << widget;
    }
    return stops;
}

bool DialogBox::focusNextPrevChild(bool next)
{
    if (!m_open) return QWidget::focusNextPrevChild(next); // leaving as the box hides
    const QList<QWidget*> stops = tabStops();
    if (stops.isEmpty()) return true;
    const qsizetype at = stops.indexOf(QApplication::focusWidget());
    const qsizetype count = stops.size();
    const qsizetype to = at < 0 ? 0 : (at + (next ? 1 : count - 1)) % count;
    stops[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

// Whatever moves the focus while the box is open (a view's timer, a
// rebuilt card) is sent back into the box. Focus in another window, or in
// another dialog box of this one, is left where it went.
void DialogBox::keepFocusInside(QWidget* old, QWidget* now)
{
    if (!m_open || !now || now->window() != window() || isAncestorOf(now)) return;
    for (QWidget* up = now; up; up = up->parentWidget())
        if (qobject_cast<DialogBox*>(up)) return;
    QWidget* back = old && isAncestorOf(old) ? old : m_close;
    back->setFocus(Qt::OtherFocusReason);
}

bool DialogBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) place();
    return QWidget::eventFilter(watched, event);
}

void DialogBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, kOverlayAlpha));
}

void DialogBox::mousePressEvent(QMouseEvent* event)
{
    if (!m_box->geometry().contains(event->position().toPoint())) dismiss();
    event->accept();
}

void DialogBox::place()
{
    const QRect area = parentWidget()->rect();
    setGeometry(area);
    const int maxWidth = static_cast<int>(area.width() * kMaxWidth);
    const int maxHeight = static_cast<int>(area.height() * kMaxHeight);
    // The box is as big as its content asks, within the caps; the scroll area
    // takes what does not fit.
    const QSize contentHint = content() ? content()->sizeHint() : QSize(0, 0);
    const QSize frame = m_box->layout()->sizeHint() - m_scroll->sizeHint();
    const int width = std::min(maxWidth, std::max(contentHint.width() + frame.width() + 24, 320));
    const int height = std::min(maxHeight, contentHint.height() + frame.height() + 8);
    m_box->setGeometry((area.width() - width) / 2, (area.height() - height) / 2, width, std::max(height, 120));
}

} // namespace kamuro::ui
