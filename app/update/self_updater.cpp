#include "app/update/self_updater.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>
#include <QVariant>

#include "app/update/minisign.h"
#include "app/update/update_error.h"
#include "app/update/update_manifest.h"
#include "async/async_event.h"
#include "host/info.h"
#include "host/installer.h"

namespace kamuro::update {

namespace {

// A manifest is a few hundred bytes; anything near this is not one.
constexpr std::int64_t kMaxManifestBytes = 1024 * 1024;
constexpr int kMaxRedirects = 5;
#ifdef _WIN32
constexpr const char* kDefaultInstallerName = "kamuro-cex-setup.exe";
#endif

void deleteLater(QObject* object)
{
    if (object) object->deleteLater();
}

std::string textOf(const QUrl& url) { return url.toDisplayString().toStdString(); }

// https anywhere; plain http only to this machine (the tests' servers).
bool isAllowed(const QUrl& url)
{
    if (url.scheme() == "https") return true;
    return url.scheme() == "http" && url.host() == "127.0.0.1";
}

void requireAllowed(const QUrl& url)
{
    if (!url.isValid() || !isAllowed(url))
        throw UpdateError("refused the address " + textOf(url) + ": only https is allowed");
}

// One GET in flight, watched for its end, its redirects and its size. A
// refusal aborts the reply and keeps the reason, which wins over Qt's text.
class Transfer {
public:
    Transfer(QNetworkReply* reply, std::int64_t maxBytes) : m_reply(reply, deleteLater)
    {
        auto failure = m_failure;
        QObject::connect(reply, &QNetworkReply::finished, reply, [done = m_done]() mutable { done.fire(); });
        QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, failure](const QUrl& target) {
            const QUrl next = reply->url().resolved(target);
            if (isAllowed(next)) {
                Q_EMIT reply->redirectAllowed();
                return;
            }
            *failure = "refused the redirect to " + textOf(next) + ": only https is allowed";
            reply->abort();
        });
        const auto tooLarge = [reply, failure, maxBytes](std::int64_t bytes) {
            if (bytes <= maxBytes || !failure->empty()) return;
            *failure = "the download is larger than " + std::to_string(maxBytes / (1024 * 1024)) + " MiB";
            reply->abort();
        };
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, tooLarge] {
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid()) tooLarge(length.toLongLong());
        });
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                         [tooLarge](qint64 received, qint64) { tooLarge(received); });
    }

    void onReceived(const std::function<void()>& received)
    {
        if (received)
            QObject::connect(m_reply.get(), &QNetworkReply::downloadProgress, m_reply.get(),
                             [received] { received(); });
    }

    void fail(const std::string& reason)
    {
        if (m_failure->empty()) *m_failure = reason;
        m_reply->abort();
    }

    AsyncEvent done() const { return m_done; }

    // The body of a 200 answer; UpdateError for anything else.
    std::string body(const std::string& timeoutText) const
    {
        if (!m_failure->empty()) throw UpdateError(*m_failure);
        const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const QNetworkReply::NetworkError error = m_reply->error();
        if (!status.isValid() || (error != QNetworkReply::NoError && status.toInt() == 200)) {
            if (error == QNetworkReply::OperationCanceledError) throw UpdateError(timeoutText);
            throw UpdateError("cannot reach the update server: " + m_reply->errorString().toStdString());
        }
        if (status.toInt() != 200)
            throw UpdateError("the update server answered " + std::to_string(status.toInt()) + " for " +
                              textOf(m_reply->url()));
        return m_reply->readAll().toStdString();
    }

private:
    std::unique_ptr<QNetworkReply, void (*)(QObject*)> m_reply;
    AsyncEvent m_done;
    std::shared_ptr<std::string> m_failure = std::make_shared<std::string>();
};

#ifdef _WIN32
// The file name the installer is written under: the address's own when it
// is a plain ".exe" name, else a fixed one.
std::string installerFileName(const std::string& url)
{
    static const QRegularExpression kPlainExe("^[A-Za-z0-9._-]+\\.exe$", QRegularExpression::CaseInsensitiveOption);
    const QString name = QUrl(QString::fromStdString(url)).fileName();
    return kPlainExe.match(name).hasMatch() && !name.startsWith('.') ? name.toStdString() : kDefaultInstallerName;
}
#endif

} // namespace

UpdaterSettings builtInSettings()
{
    UpdaterSettings settings;
    settings.manifest = QUrl(QStringLiteral(KAMURO_UPDATE_MANIFEST_URL));
    settings.publicKey = KAMURO_UPDATE_PUBLIC_KEY;
    settings.runningVersion = host::programVersion();
    return settings;
}

SelfUpdater::SelfUpdater(UpdaterSettings settings, std::function<void()> quit)
    : m_settings(std::move(settings)), m_quit(quit ? std::move(quit) : [] { QCoreApplication::exit(0); })
{
}

SelfUpdater::~SelfUpdater() = default;

QCoro::Task<std::string> SelfUpdater::get(QUrl url, std::int64_t maxBytes, bool wholeDeadline)
{
    requireAllowed(url);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QString::fromStdString("kamuro-cex/" + m_settings.runningVersion));
    // The download may take long on a slow line; only silence ends it.
    if (!wholeDeadline) request.setTransferTimeout(m_settings.timeoutMs);
    const std::string timeoutText = noAnswerText(m_settings.timeoutMs);
    // Made at the first request: a copy that only restarts never needs one.
    if (!m_manager) m_manager.reset(new QNetworkAccessManager, deleteLater);
    Transfer transfer(m_manager->get(request), maxBytes);
    transfer.onReceived(m_settings.received);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [&transfer, timeoutText] { transfer.fail(timeoutText); });
    if (wholeDeadline) deadline.start(m_settings.timeoutMs);
    co_await transfer.done();
    deadline.stop();
    std::string body = transfer.body(timeoutText);
    co_return body;
}

QCoro::Task<std::optional<OfferedUpdate>> SelfUpdater::check()
{
    const QUrl address = m_settings.manifest;
    const std::string body = co_await get(address, kMaxManifestBytes, true);
    const UpdateManifest manifest = parseManifest(body);
    std::optional<OfferedUpdate> offered;
    if (compareVersions(manifest.version, m_settings.runningVersion) > 0) {
        const PlatformEntry& entry = platformEntry(manifest, platformKeys());
        offered = OfferedUpdate{manifest.version, entry.url, entry.signature};
    }
    co_return offered;
}

QCoro::Task<std::string> SelfUpdater::download(const OfferedUpdate& update)
{
    // Key and signature are read first: a broken one costs no download.
    const MinisignPublicKey key = parseMinisignPublicKey(m_settings.publicKey);
    const MinisignSignature signature = parseMinisignSignature(update.signature);
    const QUrl address(QString::fromStdString(update.url));
    std::string bytes = co_await get(address, kMaxInstallerBytes, false);
    verifyMinisign(key, signature, bytes);
    co_return bytes;
}

QCoro::Task<> SelfUpdater::downloadAndInstall(OfferedUpdate update)
{
    const std::string path = co_await fetchInstaller(update);
    startInstaller(path);
}

QCoro::Task<std::string> SelfUpdater::fetchInstaller(OfferedUpdate update)
{
#ifndef _WIN32
    // A packaged copy is updated by its package manager; nothing to download.
    if (!host::canReplaceExecutable(executable())) throw UpdateError(kPackagedCopyText);
#endif
    const std::string bytes = co_await download(update);
    const std::string path = install(update, bytes);
    co_return path;
}

std::string SelfUpdater::install(const OfferedUpdate& update, const std::string& bytes)
{
#ifdef _WIN32
    return host::writeInstaller(bytes, installerFileName(update.url));
#else
    (void)update;
    host::replaceExecutable(executable(), bytes);
    return {};
#endif
}

void SelfUpdater::startInstaller(const std::string& path)
{
#ifdef _WIN32
    host::startInstaller(path, m_settings.arguments);
    m_quit();
#else
    (void)path;
#endif
}

void SelfUpdater::relaunch()
{
#ifndef _WIN32
    host::relaunch(executable(), m_settings.arguments);
#endif
}

std::string SelfUpdater::executable() const
{
    if (!m_settings.executable.empty()) return m_settings.executable;
    return QCoreApplication::applicationFilePath().toStdString();
}

} // namespace kamuro::update
