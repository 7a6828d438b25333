#include "app/single_instance.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QSysInfo>
#include <QThread>

namespace kamuro::shell {

namespace {

// Unix socket paths hold at most 107 bytes on Linux (sun_path).
constexpr int kMaxSocketPath = 100;
// How long a later start keeps trying to reach a copy that holds the lock
// but may not listen yet (it is starting up).
constexpr int kConnectAttempts = 30;
constexpr int kConnectPauseMs = 100;

bool askToShow(const QString& name)
{
    for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (socket.waitForConnected(500)) {
            socket.write("show\n");
            const bool written = socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
            return written;
        }
        QThread::msleep(kConnectPauseMs);
    }
    return false;
}

// Whether the lock file at `path` names no process, and still does not after
// a pause: left by a copy killed between creating the file and writing its
// number into it. QLockFile never takes such a file for stale (or only after
// its stale time), so the agent would not start. A live copy writes its
// number right after creating the file.
bool leftUnwritten(const QString& path)
{
    QLockFile lock(path);
    qint64 pid = 0;
    QString host, application;
    if (!QFile::exists(path) || lock.getLockInfo(&pid, &host, &application)) return false;
    QThread::msleep(kConnectPauseMs);
    return QFile::exists(path) && !lock.getLockInfo(&pid, &host, &application);
}

} // namespace

SingleInstance::SingleInstance(const QString& dataDir)
    : m_name(serverName(dataDir)), m_lock(QDir(dataDir).filePath(QStringLiteral("instance.lock"))),
      m_withoutWindowMark(QDir(dataDir).filePath(QStringLiteral("instance.headless")))
{
    // Held for the program's life; a copy that crashed leaves a lock whose
    // process is gone, which QLockFile recognises and takes over.
    m_lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() { release(); }

QString SingleInstance::serverName(const QString& dataDir)
{
#ifndef _WIN32
    const QString path = QDir(dataDir).absoluteFilePath(QStringLiteral("instance.sock"));
    if (path.toUtf8().size() <= kMaxSocketPath) return path;
#endif
    const QByteArray folder = QDir(dataDir).absolutePath().toUtf8();
    const QByteArray digest = QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("ru.kamuro.cex-") + QString::fromLatin1(digest);
}

bool SingleInstance::claim(std::function<void()> onLaterStart)
{
    if (!takeLock()) {
        askToShow(m_name);
        return false;
    }
    // Left by a copy without a window that ended without letting go.
    QFile::remove(m_withoutWindowMark);
    listen(std::move(onLaterStart));
    return true;
}

bool SingleInstance::claimWithoutWindow()
{
    if (!takeLock()) return false;
    QFile mark(m_withoutWindowMark);
    m_marked = mark.open(QIODevice::WriteOnly);
    listen([] {});
    return true;
}

bool SingleInstance::heldWithoutWindow() const { return QFile::exists(m_withoutWindowMark); }

bool SingleInstance::takeLock()
{
    if (m_lock.tryLock(0)) return true;
    // Qt guards the removal of a stale lock with a second lock file beside
    // it; a copy killed while taking that one leaves it empty, and every
    // start is refused until Qt takes it for stale half a minute later.
    const QString removalLock = m_lock.fileName() + QStringLiteral(".rmlock");
    if (leftUnwritten(removalLock) && QFile::remove(removalLock) && m_lock.tryLock(0)) return true;
    return (leftUnderOurNumber() || leftUnwritten(m_lock.fileName())) && m_lock.removeStaleLockFile() &&
           m_lock.tryLock(0);
}

bool SingleInstance::leftUnderOurNumber()
{
    // A copy that ended without letting go leaves its process number in the
    // lock. Windows gives numbers out again (Wine at once), and when this
    // process got that number, QLockFile takes the lock's owner for alive:
    // the agent would never start again after a crash. The lock cannot be
    // ours, as this process has not taken it. (On Windows the lock names the
    // computer in capitals; host names are the same in any case.)
    qint64 pid = 0;
    QString host, application;
    return m_lock.getLockInfo(&pid, &host, &application) && pid == QCoreApplication::applicationPid() &&
           host.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0;
}

void SingleInstance::listen(std::function<void()> onLaterStart)
{
    // A socket left by a copy that crashed would refuse the new listener.
    QLocalServer::removeServer(m_name);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    m_server.listen(m_name);
    QObject::connect(&m_server, &QLocalServer::newConnection, &m_server, [this, onLaterStart] {
        while (QLocalSocket* socket = m_server.nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            onLaterStart();
        }
    });
}

void SingleInstance::release()
{
    m_server.close();
    if (m_marked) QFile::remove(m_withoutWindowMark);
    m_marked = false;
    if (m_lock.isLocked()) m_lock.unlock();
}

} // namespace kamuro::shell
