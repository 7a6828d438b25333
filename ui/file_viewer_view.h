#pragma once
// The "Просмотр файла" tab: a printer file the user opens (chosen or
// dropped) shown as the printer would print it, at 203 or 300 dpi. Nothing
// is sent anywhere. The file is forgotten when the tab is left; the density
// stays.

#include <memory>
#include <string>

#include "ui/tab_view.h"

class QComboBox;
class QMimeData;
class QLabel;
class QPushButton;

namespace kamuro::ui {

class PrinterFilePreview;
struct FileRead;

class FileViewerView : public TabView {
    Q_OBJECT
public:
    // Bigger files are refused with a sentence that says so: a label
    // printer's memory holds less, and the images a file makes are read in
    // memory three to four times the file's size.
    static constexpr qint64 kMaxFileBytes = 32LL * 1024 * 1024;

    explicit FileViewerView(QWidget* parent = nullptr);

    // Reads `path` (on a worker thread when it is big) and previews it at
    // the chosen density. A newer call wins over a read still running; the
    // file shown before is forgotten at once.
    void openFile(const QString& path);
    // The file chooser, for the extensions printer files come in.
    void chooseFile();

    int dpi() const;
    void setDpi(int dpi);

    PrinterFilePreview* preview() const { return m_preview; }
    // True while the chosen file's bytes are being read from disk.
    bool loading() const { return m_loading; }
    // The open file's bytes, shared with the preview; none when no file is
    // open.
    std::weak_ptr<const std::string> openBytes() const { return m_bytes; }

    void left() override;

    // ".zpl", ".tspl", ".prn", ".txt", ".ezpl" as a QFileDialog filter.
    static QString fileFilter();
    // The first local file a drag carries, or "".
    static QString droppedFile(const QMimeData* data);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The file's name, then its preview or why it is not shown.
    void showRead(const QString& name, FileRead read);
    void forgetFile();

    QPushButton* m_choose;
    QComboBox* m_density;
    QLabel* m_name;
    QLabel* m_failure;
    PrinterFilePreview* m_preview;
    std::shared_ptr<const std::string> m_bytes; // the open file's, shared with the preview
    bool m_loading = false;
    int m_generation = 0; // the read whose bytes may be shown
};

} // namespace kamuro::ui
