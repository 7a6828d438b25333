#include "ui/dialog_box.h"

#include <algorithm>

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kamuro::ui {

namespace {

const char* const kCloseText = "Закрыть";
constexpr double kMaxWidth = 0.92;   // of the window
constexpr double kMaxHeight = 0.90;
constexpr int kOverlayAlpha = 102;   // black at 40 %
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
    auto* close = new QPushButton(QString::fromUtf8(kCloseText));
    close->setObjectName(QStringLiteral("dialogClose"));
    connect(close, &QPushButton::clicked, this, &DialogBox::dismiss);

    auto* head = new QHBoxLayout;
    head->addWidget(m_title, 1);
    head->addWidget(close, 0, Qt::AlignTop);

    m_scroll = new QScrollArea;
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* layout = new QVBoxLayout(m_box);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->setSpacing(12);
    layout->addLayout(head);
    layout->addWidget(m_scroll, 1);

    window->installEventFilter(this);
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
    place();
    show();
    raise();
}

void DialogBox::dismiss()
{
    if (isHidden()) return;
    hide();
    Q_EMIT closed();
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
