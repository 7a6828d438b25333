#include "ui/printer_card.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

#include "ui/enter_key.h"
#include "ui/theme.h"

namespace kamuro::ui {

namespace {

const char* const kTestPrint = "Пробная этикетка";
const char* const kPreview = "Предпросмотр";
const char* const kNoState = "—";
const char* const kNoStateNote = "нет состояния для этого вида подключения";
const char* const kStateName = "Состояние: ";

// How each kind of connection is named; a Windows printer is the system's spooler.
QString kindName(ConnectionKind kind)
{
    switch (kind) {
    case ConnectionKind::Windows: return QStringLiteral("принтер ") + systemName();
    case ConnectionKind::Tcp: return QStringLiteral("по сети");
    case ConnectionKind::File: return QStringLiteral("в папку (проверка без принтера)");
    case ConnectionKind::Pdf: return QStringLiteral("PDF на обычный принтер");
    }
    return QString();
}

QLabel* wrapped(const QString& text, const char* kind = nullptr)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    if (kind) setStyleProperty(label, "kind", QString::fromLatin1(kind));
    return label;
}

// Named for screen readers with the printer, since every card has the
// same buttons: "Пробная этикетка — Zebra у пилы".
QPushButton* button(const char* text, const char* name, const std::string& printer)
{
    auto* result = new QPushButton(QString::fromUtf8(text));
    result->setObjectName(QString::fromLatin1(name));
    result->setAccessibleName(result->text() + QStringLiteral(" — ") + QString::fromStdString(printer));
    clickOnEnter(result);
    return result;
}

} // namespace

QString systemName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("Windows");
#else
    return QStringLiteral("Linux");
#endif
}

QString printerLine(const PrinterEntry& printer)
{
    QString line = kindName(printer.conn.kind);
    if (!printer.conn.target.empty()) line += QStringLiteral(": ") + QString::fromStdString(printer.conn.target);
    if (printer.conn.kind == ConnectionKind::Pdf) return line;
    const PrinterProfile& p = printer.profile;
    line += QStringLiteral(" · %1 · %2 dpi · тёмность %3 · скорость %4")
                .arg(QString::fromStdString(std::string(enumText(p.lang))).toUpper())
                .arg(p.dpi)
                .arg(p.darkness)
                .arg(p.speed);
    if (p.rotate90) line += QStringLiteral(" · повёрнута на 90°");
    if (p.rotate180) line += QStringLiteral(" · вверх ногами");
    if (p.raster) line += QStringLiteral(" · коды картинкой");
    return line;
}

QString missingPrinterWarning(const PrinterEntry& printer, const std::vector<std::string>& systemPrinters)
{
    if (printer.conn.kind != ConnectionKind::Windows || systemPrinters.empty()) return {};
    if (std::find(systemPrinters.begin(), systemPrinters.end(), printer.conn.target) != systemPrinters.end()) return {};
    QStringList names;
    for (const std::string& name : systemPrinters) names << QString::fromStdString(name);
    return systemName() + QStringLiteral(" не видит принтер «") + QString::fromStdString(printer.conn.target) +
           QStringLiteral("». Есть: ") + names.join(QStringLiteral(", "));
}

const char* stateTone(const PrinterStatus& status)
{
    if (!canPrint(status)) return "danger";
    const bool readyOrPrinting = status.conditions.none() ||
                                 status.conditions == PrinterConditions{PrinterCondition::Printing};
    return readyOrPrinting ? "ok" : "warn";
}

PrinterCard::PrinterCard(const PrinterEntry& printer, const std::vector<std::string>& systemPrinters, QWidget* parent)
    : QFrame(parent), m_printer(printer)
{
    setObjectName(QStringLiteral("printerCard"));
    setProperty("card", true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(6);

    QLabel* title = wrapped(QString::fromStdString(printer.name));
    title->setObjectName(QStringLiteral("cardTitle"));
    layout->addWidget(title);
    QLabel* line = wrapped(printerLine(printer));
    line->setObjectName(QStringLiteral("printerLine"));
    layout->addWidget(line);
    auto* stateRow = new QHBoxLayout;
    stateRow->setSpacing(8);
    m_state = wrapped(QString(), "state");
    m_state->setObjectName(QStringLiteral("printerState"));
    m_stateNote = wrapped(QString::fromUtf8(kNoStateNote), "hint");
    m_stateNote->setObjectName(QStringLiteral("printerStateNote"));
    stateRow->addWidget(m_state);
    stateRow->addWidget(m_stateNote, 1);
    m_state->hide();
    m_stateNote->hide();
    layout->addLayout(stateRow);
    if (QString warning = missingPrinterWarning(printer, systemPrinters); !warning.isEmpty()) {
        QLabel* box = wrapped(warning, "warning");
        box->setObjectName(QStringLiteral("printerWarning"));
        layout->addWidget(box);
    }

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    QPushButton* testPrint = button(kTestPrint, "testPrint", printer.name);
    setStyleProperty(testPrint, "role", QStringLiteral("primary"));
    connect(testPrint, &QPushButton::clicked, this, &PrinterCard::testPrintAsked);
    row->addWidget(testPrint);
    if (printer.conn.kind != ConnectionKind::Pdf) {
        QPushButton* preview = button(kPreview, "preview", printer.name);
        connect(preview, &QPushButton::clicked, this, &PrinterCard::previewAsked);
        row->addWidget(preview);
    }
    row->addStretch(1);
    layout->addSpacing(4);
    layout->addLayout(row);

    m_status = wrapped(QString(), "status");
    m_status->setObjectName(QStringLiteral("printerStatus"));
    m_status->hide();
    layout->addWidget(m_status);
}

void PrinterCard::setState(const std::optional<PrinterStatus>& status)
{
    const QString words = status ? QString::fromStdString(statusWords(*status)) : QString::fromUtf8(kNoState);
    m_state->setText(words);
    setStyleProperty(m_state, "tone", QString::fromLatin1(status ? stateTone(*status) : "muted"));
    // Read out as a sentence: the colour is never the only sign.
    m_state->setAccessibleName(QString::fromUtf8(kStateName) + (status ? words : QString::fromUtf8(kNoStateNote)));
    m_state->show();
    m_stateNote->setVisible(!status);
}

void PrinterCard::setStatus(const QString& text)
{
    m_status->setText(text);
    m_status->setVisible(!text.isEmpty());
}

} // namespace kamuro::ui
