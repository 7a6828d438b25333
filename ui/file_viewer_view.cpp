#include "ui/file_viewer_view.h"

#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "ui/enter_key.h"
#include "ui/printer_file_preview.h"
#include "ui/theme.h"

namespace kamuro::ui {

namespace {

const char* const kHint = "Откройте файл ZPL, TSPL или EZPL (.zpl, .tspl, .prn, .txt) — программа покажет, что "
                          "напечатает принтер. Файл никуда не отправляется.";
const char* const kChoose = "Открыть файл…";
const char* const kDensity = "Плотность ";
const char* const kReadFailure = "Не получилось прочитать файл: ";
constexpr int kDensities[] = {203, 300};

// The bytes of a file, or why it could not be read (the system's words).
// Made once where the file is read and only shared after that: a 10 MB copy
// on the window's thread is a stall the worker was there to avoid.
struct FileRead {
    std::shared_ptr<const std::string> bytes;
    QString error;
};

FileRead readWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {{}, file.errorString()};
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) return {{}, file.errorString()};
    return {std::make_shared<const std::string>(data.toStdString()), {}};
}

} // namespace

FileViewerView::FileViewerView(QWidget* parent) : TabView(parent)
{
    setObjectName(QStringLiteral("fileViewerView"));
    setAcceptDrops(true);

    auto* hint = new QLabel(QString::fromUtf8(kHint));
    hint->setWordWrap(true);
    setStyleProperty(hint, "kind", QStringLiteral("hint"));

    m_choose = new QPushButton(QString::fromUtf8(kChoose));
    m_choose->setObjectName(QStringLiteral("chooseFile"));
    m_choose->setAccessibleName(m_choose->text());
    setStyleProperty(m_choose, "role", QStringLiteral("primary"));
    clickOnEnter(m_choose);
    connect(m_choose, &QPushButton::clicked, this, &FileViewerView::chooseFile);

    auto* densityLabel = new QLabel(QString::fromUtf8(kDensity));
    m_density = new QComboBox;
    m_density->setObjectName(QStringLiteral("density"));
    for (int dpi : kDensities) m_density->addItem(QStringLiteral("%1 dpi").arg(dpi), dpi);
    m_density->setAccessibleName(QStringLiteral("Плотность"));
    densityLabel->setBuddy(m_density);
    connect(m_density, &QComboBox::currentIndexChanged, this, [this] {
        if (m_bytes) m_preview->setBytes(m_bytes, dpi());
    });

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(m_choose);
    row->addSpacing(16);
    row->addWidget(densityLabel);
    row->addWidget(m_density);
    row->addStretch(1);

    m_name = new QLabel;
    m_name->setObjectName(QStringLiteral("fileName"));
    m_name->setWordWrap(true);
    m_name->setTextFormat(Qt::PlainText);
    m_name->hide();
    m_failure = new QLabel;
    m_failure->setObjectName(QStringLiteral("fileFailure"));
    m_failure->setWordWrap(true);
    m_failure->setTextFormat(Qt::PlainText);
    setStyleProperty(m_failure, "kind", QStringLiteral("error"));
    m_failure->hide();
    m_preview = new PrinterFilePreview;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 20);
    layout->setSpacing(12);
    layout->addWidget(hint);
    layout->addLayout(row);
    layout->addWidget(m_name);
    layout->addWidget(m_failure);
    layout->addWidget(m_preview);
    layout->addStretch(1);
}

QString FileViewerView::fileFilter()
{
    return QStringLiteral("ZPL, TSPL, EZPL (*.zpl *.tspl *.prn *.txt *.ezpl)");
}

void FileViewerView::chooseFile()
{
    auto* dialog = new QFileDialog(this, QString::fromUtf8(kChoose), QString(), fileFilter());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    connect(dialog, &QFileDialog::fileSelected, this, &FileViewerView::openFile);
    dialog->open();
}

void FileViewerView::openFile(const QString& path)
{
    const int generation = ++m_generation;
    const QString name = QFileInfo(path).fileName();
    if (QFileInfo(path).size() < static_cast<qint64>(PrinterFilePreview::kBackgroundBytes)) {
        m_loading = false;
        FileRead read = readWhole(path);
        read.error.isEmpty() ? showFile(name, std::move(read.bytes)) : showReadFailure(name, read.error);
        return;
    }
    m_loading = true;
    auto* watcher = new QFutureWatcher<FileRead>(this);
    connect(watcher, &QFutureWatcher<FileRead>::finished, this, [this, watcher, generation, name] {
        watcher->deleteLater();
        if (generation != m_generation) return;  // another file was opened meanwhile
        m_loading = false;
        FileRead read = watcher->result();
        read.error.isEmpty() ? showFile(name, std::move(read.bytes)) : showReadFailure(name, read.error);
    });
    watcher->setFuture(QtConcurrent::run(readWhole, path));
}

void FileViewerView::showFile(const QString& name, std::shared_ptr<const std::string> bytes)
{
    m_bytes = std::move(bytes);
    m_name->setText(name);
    m_name->show();
    m_failure->hide();
    m_preview->show();
    m_preview->setBytes(m_bytes, dpi());
}

void FileViewerView::showReadFailure(const QString& name, const QString& error)
{
    m_bytes.reset();
    m_name->setText(name);
    m_name->show();
    m_failure->setText(QString::fromUtf8(kReadFailure) + error);
    m_failure->show();
    m_preview->hide();
}

int FileViewerView::dpi() const { return m_density->currentData().toInt(); }

void FileViewerView::setDpi(int dpi)
{
    int index = m_density->findData(dpi);
    if (index >= 0) m_density->setCurrentIndex(index);
}

void FileViewerView::left()
{
    ++m_generation;  // a read still running is dropped too
    m_loading = false;
    m_bytes.reset();
    m_name->hide();
    m_failure->hide();
    // A fresh element: the forgotten file's images go with the old one.
    auto* fresh = new PrinterFilePreview;
    delete layout()->replaceWidget(m_preview, fresh);
    delete m_preview;
    m_preview = fresh;
}

QString FileViewerView::droppedFile(const QMimeData* data)
{
    if (!data || !data->hasUrls()) return {};
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) return url.toLocalFile();
    return {};
}

void FileViewerView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!droppedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void FileViewerView::dropEvent(QDropEvent* event)
{
    const QString path = droppedFile(event->mimeData());
    if (path.isEmpty()) return;
    event->acceptProposedAction();
    openFile(path);
}

} // namespace kamuro::ui
