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

class FileViewerView : public TabView {
    Q_OBJECT
public:
    explicit FileViewerView(QWidget* parent = nullptr);

    // Reads `path` (on a worker thread when it is big) and previews it at
    // the chosen density. A newer call wins over a read still running.
    void openFile(const QString& path);
    // The file chooser, for the extensions printer files come in.
    void chooseFile();

    int dpi() const;
    void setDpi(int dpi);

    PrinterFilePreview* preview() const { return m_preview; }
    // True while the chosen file's bytes are being read from disk.
    bool loading() const { return m_loading; }

    void left() override;

    // ".zpl", ".tspl", ".prn", ".txt", ".ezpl" as a QFileDialog filter.
    static QString fileFilter();
    // The first local file a drag carries, or "".
    static QString droppedFile(const QMimeData* data);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void showFile(const QString& name, std::shared_ptr<const std::string> bytes);
    void showReadFailure(const QString& name, const QString& error);

    QPushButton* m_choose;
    QComboBox* m_density;
    QLabel* m_name;
    QLabel* m_failure;
    PrinterFilePreview* m_preview;
    std::shared_ptr<const std::string> m_bytes;  // the open file's, shared with the preview
    bool m_loading = false;
    int m_generation = 0;  // the read whose bytes may be shown
};

} // namespace kamuro::ui
