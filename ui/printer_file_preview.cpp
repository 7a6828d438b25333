#include "ui/printer_file_preview.h"

#include <exception>
#include <new>
#include <vector>

#include <QFutureWatcher>
#include <QImage>
#include <QLabel>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "printer/preview_text.h"
#include "printer/printer_reader.h"
#include "ui/label_image.h"
#include "ui/theme.h"

namespace kamuro::ui {

// What the element shows for one file: made off the window's thread for a
// big file, so it holds only thread-safe values.
struct PreviewOutcome {
    QString failure; // the whole paragraph; empty on success
    QString summary;
    QString more;
    QString leftOut; // what the file holds that could not be drawn
    std::vector<QImage> images;
};

namespace {

// A set dot is black; QImage's mono format is most significant bit first,
// as MonoBitmap is, with rows padded to 32 bits.
QImage labelImage(const MonoBitmap& bitmap)
{
    QImage image(bitmap.w, bitmap.h, QImage::Format_Mono);
    if (image.isNull()) return image;
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    for (int y = 0; y < bitmap.h; ++y)
        std::copy_n(bitmap.data.begin() + static_cast<std::ptrdiff_t>(y) * bitmap.row, bitmap.row, image.scanLine(y));
    return image;
}

PreviewOutcome shownContents(const PrinterFileContents& contents, int dpi)
{
    PreviewOutcome outcome;
    outcome.summary = QString::fromStdString(previewSummary(contents, dpi));
    outcome.more = QString::fromStdString(previewMoreText(contents.labels.size()));
    outcome.leftOut = QString::fromStdString(previewLeftOutText(contents.leftOut));
    for (std::size_t i = 0; i < contents.labels.size() && i < kPreviewMaxLabels; ++i) {
        outcome.images.push_back(labelImage(contents.labels[i]));
        // QImage answers a failed allocation with a null image.
        if (outcome.images.back().isNull()) throw std::bad_alloc();
    }
    return outcome;
}

PreviewOutcome failed(const std::string& failure)
{
    PreviewOutcome outcome;
    outcome.failure = QString::fromStdString(previewFailureText(failure));
    return outcome;
}

// Every failure becomes the paragraph that says why, memory running out
// included: on a worker thread an exception that escaped would end the
// program.
PreviewOutcome readOutcome(const std::string& bytes, int dpi)
{
    try {
        // Only the labels shown keep their dots: the rest are read, drawn
        // and counted, so the file reads or fails as it would in full.
        return shownContents(readPrinterFile(bytes, dpi, kPreviewMaxLabels), dpi);
    } catch (const std::bad_alloc&) {
        return failed("out_of_memory");
    } catch (const std::exception& failure) {
        return failed(failure.what());
    }
}

QLabel* paragraph(const QString& text, const char* kind)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setStyleProperty(label, "kind", QString::fromLatin1(kind));
    return label;
}

} // namespace

PrinterFilePreview::PrinterFilePreview(QWidget* parent) : QWidget(parent), m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("printerFilePreview"));
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(10);
}

PrinterFilePreview::~PrinterFilePreview() = default;

void PrinterFilePreview::setBytes(std::string bytes, int dpi)
{
    setBytes(std::make_shared<const std::string>(std::move(bytes)), dpi);
}

void PrinterFilePreview::setBytes(std::shared_ptr<const std::string> bytes, int dpi)
{
    if (m_bytes && dpi == m_dpi && (bytes == m_bytes || *bytes == *m_bytes)) return;
    m_bytes = std::move(bytes);
    m_dpi = dpi;
    ++m_reads;
    const int generation = ++m_generation;
    if (m_bytes->size() < kBackgroundBytes) {
        m_reading = false;
        showOutcome(readOutcome(*m_bytes, m_dpi));
        return;
    }
    // The worker shares the bytes: the element may be given other bytes,
    // or be gone, before it ends.
    clear();
    m_reading = true;
    auto* watcher = new QFutureWatcher<PreviewOutcome>(this);
    connect(watcher, &QFutureWatcher<PreviewOutcome>::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        if (generation != m_generation) return; // newer bytes came meanwhile
        m_reading = false;
        showOutcome(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run([bytes = m_bytes, dpi] { return readOutcome(*bytes, dpi); }));
}

void PrinterFilePreview::clear()
{
    while (QLayoutItem* item = m_column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

void PrinterFilePreview::showOutcome(const PreviewOutcome& outcome)
{
    setUpdatesEnabled(false);
    clear();
    if (!outcome.failure.isEmpty()) {
        QLabel* failure = paragraph(outcome.failure, "error");
        failure->setObjectName(QStringLiteral("previewFailure"));
        m_column->addWidget(failure);
    } else {
        QLabel* summary = paragraph(outcome.summary, "hint");
        summary->setObjectName(QStringLiteral("previewSummary"));
        m_column->addWidget(summary);
        for (std::size_t i = 0; i < outcome.images.size(); ++i) {
            auto* image = new LabelImage(outcome.images[i]);
            image->setAccessibleName(QStringLiteral("Этикетка %1").arg(i + 1));
            m_column->addWidget(image, 0, Qt::AlignLeft);
        }
        if (!outcome.more.isEmpty()) {
            QLabel* more = paragraph(outcome.more, "hint");
            more->setObjectName(QStringLiteral("previewMore"));
            m_column->addWidget(more);
        }
        // Under the labels, where the eye ends: what they do not show.
        if (!outcome.leftOut.isEmpty()) {
            QLabel* leftOut = paragraph(outcome.leftOut, "warning");
            leftOut->setObjectName(QStringLiteral("previewLeftOut"));
            // Reached by Tab after the labels, as a reader of the page
            // would reach it, and read out by a screen reader there.
            leftOut->setFocusPolicy(Qt::TabFocus);
            m_column->addWidget(leftOut);
        }
    }
    // Height the column does not need stays below the labels, which keep
    // their proportions.
    m_column->addStretch(1);
    setUpdatesEnabled(true);
    Q_EMIT shown();
}

} // namespace kamuro::ui
