#pragma once
// One running copy per data folder, because the running copy is the only
// writer of the state files there. The first start holds a lock file in the
// data folder and listens on a local socket; a later start finds the lock
// held, asks the running copy to show its window and ends.

#include <functional>

#include <QLocalServer>
#include <QLockFile>
#include <QString>

namespace kamuro::shell {

class SingleInstance {
public:
    explicit SingleInstance(const QString& dataDir);
    ~SingleInstance();

    // True when this process is now the one copy: `onLaterStart` runs on the
    // main thread each time another start hands over. False when another
    // copy runs; it has been asked to show its window (best effort).
    bool claim(std::function<void()> onLaterStart);
    // The same for a copy without a window (--headless): a later start that
    // hands over is answered and changes nothing, and when another copy
    // runs it is not asked for anything. A mark beside the lock says so, for
    // a later window start to tell its user why no window comes.
    bool claimWithoutWindow();
    // After a failed claim: whether the copy that runs has no window.
    bool heldWithoutWindow() const;

    // Gives up the claim, so that a restarted program can take it.
    void release();

    // The local socket's name: a path inside the data folder where the
    // system allows one that long, else a name derived from the folder.
    static QString serverName(const QString& dataDir);

private:
    bool takeLock();
    bool leftUnderOurNumber();
    void listen(std::function<void()> onLaterStart);

    QString m_name;
    QLockFile m_lock;
    QString m_withoutWindowMark; // a file beside the lock while a copy without a window holds it
    bool m_marked = false;
    QLocalServer m_server;
};

} // namespace kamuro::shell
