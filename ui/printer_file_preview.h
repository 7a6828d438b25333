#pragma once
// Printer bytes read back into what the printer would print: the summary
// line (or why the file cannot be read), the images of the first labels, how
// many more there are and what the file holds that could not be drawn. Reading happens only when the bytes or the
// density change; a big file is read on a worker thread and its result is
// shown when it is ready, unless newer bytes were given meanwhile.

#include <cstddef>
#include <memory>
#include <string>

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace kamuro::ui {

struct PreviewOutcome;

class PrinterFilePreview : public QWidget {
    Q_OBJECT
public:
    // Files at least this big are read off the window's thread.
    static constexpr std::size_t kBackgroundBytes = 256 * 1024;

    explicit PrinterFilePreview(QWidget* parent = nullptr);
    ~PrinterFilePreview() override;

    // Shows `bytes` read at `dpi` (203 or 300); the same bytes at the same
    // dpi again change nothing.
    void setBytes(std::string bytes, int dpi);
    // The same for bytes the caller keeps too: a big file is shared with
    // the worker that reads it, never copied on the window's thread.
    void setBytes(std::shared_ptr<const std::string> bytes, int dpi);

    // True while the latest bytes are being read on the worker thread.
    bool reading() const { return m_reading; }
    // How many times bytes were read since this element was made.
    int readCount() const { return m_reads; }

Q_SIGNALS:
    // The result of the latest setBytes is on screen.
    void shown();

private:
    void showOutcome(const PreviewOutcome& outcome);
    void clear();

    QVBoxLayout* m_column;
    std::shared_ptr<const std::string> m_bytes; // null until the first setBytes
    int m_dpi = 0;
    bool m_reading = false;
    int m_reads = 0;
    int m_generation = 0; // the read whose result may be shown
};

} // namespace kamuro::ui
