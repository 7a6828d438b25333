#include "ui/pairing_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

#include "engine/engine.h"
#include "engine/fetch.h"
#include "ui/brand.h"
#include "ui/code_field.h"
#include "ui/task_outcome.h"
#include "ui/theme.h"

namespace kamuro::ui {

namespace {

namespace text {
const char* const kRevoked = "Этот компьютер отключён в KAMURO. Чтобы подключить снова — новый код.";
const char* const kEnterCode =
    "Введите код из KAMURO: <b>Цех → Настройки → Компьютеры цеха → «Подключить компьютер»</b>.";
const char* const kPair = "Подключить";
const char* const kPairing = "Подключаю…";
const char* const kNoConnection = "Нет связи с KAMURO — проверьте интернет";
const char* const kServer = "Адрес сервера";
const char* const kHint =
    "Программа сама обращается к KAMURO — в цехе не нужно открывать порты. Код действует 15 минут.";
} // namespace text

constexpr int kColumnWidth = 460;
constexpr int kColumnTop = 48; // px above the brand

QLabel* wrappedLabel(const QString& content, const char* kind)
{
    auto* label = new QLabel(content);
    label->setWordWrap(true);
    if (kind) setStyleProperty(label, "kind", QString::fromLatin1(kind));
    return label;
}

} // namespace

PairingScreen::PairingScreen(Engine& engine, QWidget* parent) : QWidget(parent), m_engine(engine)
{
    setObjectName(QStringLiteral("pairingScreen"));

    m_revoked = wrappedLabel(QString::fromUtf8(text::kRevoked), "warning");
    m_revoked->setObjectName(QStringLiteral("revokedWarning"));
    m_revoked->hide();

    auto* instruction = wrappedLabel(QString::fromUtf8(text::kEnterCode), nullptr);
    instruction->setTextFormat(Qt::RichText);

    m_code = new CodeField;
    m_pair = new QPushButton(QString::fromUtf8(text::kPair));
    m_pair->setObjectName(QStringLiteral("pairButton"));
    setStyleProperty(m_pair, "role", QStringLiteral("primary"));
    m_pair->setCursor(Qt::PointingHandCursor);

    m_message = wrappedLabel(QString(), "error");
    m_message->setObjectName(QStringLiteral("pairingMessage"));
    m_message->hide();

    auto* hint = wrappedLabel(QString::fromUtf8(text::kHint), "hint");
    hint->setObjectName(QStringLiteral("pairingHint"));

    auto* column = new QWidget;
    column->setMaximumWidth(kColumnWidth);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    layout->addWidget(new Brand(true), 0, Qt::AlignHCenter);
    layout->addSpacing(6);
    layout->addWidget(m_revoked);
    layout->addWidget(instruction);
    layout->addWidget(m_code);
    layout->addWidget(m_pair);
    layout->addWidget(m_message);
    layout->addWidget(buildServerSection());
    layout->addWidget(hint);

    // The column takes the width it is given up to kColumnWidth, centred.
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(column, 100);
    row->addStretch(1);
    // Anchored at the top: a failure's message appears inside the column,
    // and only what lies below it moves down.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, kColumnTop, 24, 24);
    outer->addLayout(row);
    outer->addStretch(1);

    connect(m_code, &QLineEdit::textChanged, this, &PairingScreen::updateButton);
    connect(m_code, &QLineEdit::returnPressed, this, [this] {
        if (m_pair->isEnabled()) startPairing();
    });
    connect(m_pair, &QPushButton::clicked, this, &PairingScreen::startPairing);
    reset();
}

QWidget* PairingScreen::buildServerSection()
{
    m_serverToggle = new QToolButton;
    m_serverToggle->setObjectName(QStringLiteral("serverToggle"));
    m_serverToggle->setText(QString::fromUtf8(text::kServer));
    m_serverToggle->setCheckable(true);
    m_serverToggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_serverToggle->setCursor(Qt::PointingHandCursor);
    m_server = new QLineEdit;
    m_server->setObjectName(QStringLiteral("serverField"));
    m_server->setAccessibleName(QString::fromUtf8(text::kServer));
    connect(m_serverToggle, &QToolButton::toggled, this, [this](bool open) {
        m_serverToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        m_server->setVisible(open);
    });

    auto* section = new QWidget;
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(m_serverToggle, 0, Qt::AlignLeft);
    layout->addWidget(m_server);
    return section;
}

void PairingScreen::reset()
{
    m_code->clear();
    m_server->setText(QString::fromStdString(Engine::defaultServer()));
    m_serverToggle->setChecked(false);
    m_serverToggle->setArrowType(Qt::RightArrow);
    m_server->hide();
    showMessage(QString());
    updateButton();
    m_code->setFocus();
}

void PairingScreen::setState(const EngineState& state) { m_revoked->setVisible(state.revoked); }

void PairingScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_code->setFocus();
}

void PairingScreen::startPairing()
{
    if (m_pairing || !m_code->complete()) return;
    showMessage(QString());
    m_pairing = true;
    updateButton();
    QCoro::connect(outcomeOf(m_engine.pair(m_code->text().toStdString(), m_server->text().toStdString())), this,
                   [this](const Outcome<void>& paired) {
                       // No answer at all is told as a hint at the connection.
                       finishPairing(threw<NoAnswer>(paired) ? QString::fromUtf8(text::kNoConnection) : paired.failure);
                   });
}

void PairingScreen::finishPairing(const QString& failure)
{
    m_pairing = false;
    if (!failure.isEmpty()) showMessage(failure);
    updateButton();
}

void PairingScreen::updateButton()
{
    m_pair->setText(QString::fromUtf8(m_pairing ? text::kPairing : text::kPair));
    m_pair->setEnabled(!m_pairing && m_code->complete());
}

void PairingScreen::showMessage(const QString& message)
{
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
}

} // namespace kamuro::ui
