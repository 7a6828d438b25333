#include "ui/file_viewer_view.h"

#include <algorithm>
#include <exception>
#include <new>

#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "ui/enter_key.h"
#include "ui/freed_memory.h"
#include "ui/printer_file_preview.h"
#include "ui/theme.h"

namespace kamuro::ui {

// The bytes of a file, or why they are not shown (a whole Russian
// sentence). Made once where the file is read and only shared after that:
// a 10 MB copy on the window's thread is a stall the worker was there to
// avoid.
struct FileRead {
    std::shared_ptr<const std::string> bytes;
    QString failure;
};

namespace {

const char* const kHint = "Откройте файл ZPL, TSPL или EZPL (.zpl, .tspl, .prn, .txt) — программа покажет, что "
                          "напечатает принтер. Файл никуда не отправляется.";
const char* const kChoose = "Открыть файл…";
const char* const kDensity = "Плотность ";
const char* const kReadFailure = "Не получилось прочитать файл: ";
const char* const kTooBig = "Файл слишком большой для просмотра: %1 МБ, можно до %2 МБ.";
const char* const kNoMemory = "Не хватило памяти, чтобы открыть файл.";
constexpr int kDensities[] = {203, 300};
constexpr double kMegabyte = 1024.0 * 1024.0;

QString megabytes(qint64 bytes)
{
    return QLocale(QLocale::Russian).toString(static_cast<double>(bytes) / kMegabyte, 'f', 1);
}

FileRead tooBig(qint64 size)
{
    const QString limit = QString::number(FileViewerView::kMaxFileBytes / (1024 * 1024));
    return {{}, QString::fromUtf8(kTooBig).arg(megabytes(size), limit)};
}

FileRead unreadable(const QFile& file) { return {{}, QString::fromUtf8(kReadFailure) + file.errorString()}; }

// Reads up to `limit` bytes onto the end of `bytes`; false when the file
// cannot be read.
bool appendRead(QFile& file, std::string& bytes, qint64 limit)
{
    while (static_cast<qint64>(bytes.size()) < limit) {
        char chunk[64 * 1024];
        const qint64 room = limit - static_cast<qint64>(bytes.size());
        const qint64 piece = file.read(chunk, std::min<qint64>(sizeof chunk, room));
        if (piece < 0) return false;
        if (piece == 0) break;
        bytes.append(chunk, static_cast<std::size_t>(piece));
    }
    return true;
}

// Read straight into the string that is kept, made at the file's size: the
// file is in memory once and never copied (a string shrunk or grown to fit
// afterwards would be held twice for a moment). Reading goes on past that
// size up to one byte more than the limit, so a file that grew since its
// size was looked at is still refused.
FileRead readBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return unreadable(file);
    const qint64 size = file.size();
    if (size > FileViewerView::kMaxFileBytes) return tooBig(size);
    auto bytes = std::make_shared<std::string>();
    bytes->resize(static_cast<std::size_t>(size));
    qint64 got = 0;
    while (got < size) {
        const qint64 piece = file.read(bytes->data() + got, size - got);
        if (piece < 0) return unreadable(file);
        if (piece == 0) break;
        got += piece;
    }
    bytes->resize(static_cast<std::size_t>(got));
    if (got == size && !appendRead(file, *bytes, FileViewerView::kMaxFileBytes + 1)) return unreadable(file);
    if (static_cast<qint64>(bytes->size()) > FileViewerView::kMaxFileBytes)
        return tooBig(static_cast<qint64>(bytes->size()));
    return {std::move(bytes), {}};
}

// On the worker, an exception that escaped would end the program: every
// failure, memory running out first of all, becomes the sentence shown.
FileRead readWhole(const QString& path)
{
    try {
        return readBytes(path);
    } catch (const std::bad_alloc&) {
        return {{}, QString::fromUtf8(kNoMemory)};
    } catch (const std::exception& failure) {
        return {{}, QString::fromUtf8(kReadFailure) + QString::fromUtf8(failure.what())};
    }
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

QString FileViewerView::fileFilter() { return QStringLiteral("ZPL, TSPL, EZPL (*.zpl *.tspl *.prn *.txt *.ezpl)"); }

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
    forgetFile();
    if (QFileInfo(path).size() < static_cast<qint64>(PrinterFilePreview::kBackgroundBytes)) {
        m_loading = false;
        FileRead read = readWhole(path);
        showRead(name, std::move(read));
        return;
    }
    m_loading = true;
    auto* watcher = new QFutureWatcher<FileRead>(this);
    connect(watcher, &QFutureWatcher<FileRead>::finished, this, [this, watcher, generation, name] {
        watcher->deleteLater();
        if (generation != m_generation) return; // another file was opened meanwhile
        m_loading = false;
        FileRead read = watcher->future().takeResult();
        showRead(name, std::move(read));
    });
    watcher->setFuture(QtConcurrent::run(readWhole, path));
}

void FileViewerView::showRead(const QString& name, FileRead read)
{
    m_name->setText(name);
    m_name->show();
    if (read.bytes) {
        m_bytes = std::move(read.bytes);
        m_failure->hide();
        m_preview->show();
        m_preview->setBytes(m_bytes, dpi());
    } else {
        m_failure->setText(read.failure);
        m_failure->show();
        m_preview->hide();
    }
}

// The open file's bytes and images go, and their memory back to the
// system: a 10 MB file is not kept behind the next one or after the tab.
void FileViewerView::forgetFile()
{
    const bool held = m_bytes != nullptr;
    m_bytes.reset();
    // A fresh element: the forgotten file's images go with the old one.
    auto* fresh = new PrinterFilePreview;
    delete layout()->replaceWidget(m_preview, fresh);
    delete m_preview;
    m_preview = fresh;
    if (held) releaseFreedMemorySoon();
}

int FileViewerView::dpi() const { return m_density->currentData().toInt(); }

void FileViewerView::setDpi(int dpi)
{
    int index = m_density->findData(dpi);
    if (index >= 0) m_density->setCurrentIndex(index);
}

void FileViewerView::left()
{
    ++m_generation; // a read still running is dropped too
    m_loading = false;
    m_name->hide();
    m_failure->hide();
    forgetFile();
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
