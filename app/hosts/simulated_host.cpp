#include "app/hosts/simulated_host.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>
#include <utility>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/base64.h"
#include "core/failure.h"
#include "core/json_depth.h"
#include "core/sha256.h"
#include "host/files.h"
#include "host/tcp.h"

namespace kamuro {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kKeyPrefix = "kamuro-cex:";
constexpr const char* kSecretKey = "kamuro-cex:key";

constexpr std::array<const char*, 2> kPrinters = {"Xprinter XP-365B", "Microsoft Print to PDF"};

// What a folder text asks for. The words are matched after Unicode
// lower-casing, so "НЕТ", "Missing" and "READONLY" count as well.
struct FolderText {
    bool exists = false;
    bool writable = false;
};

FolderText judgeFolder(const std::string& dir)
{
    if (dir.empty()) return {};
    const QString lowered = QString::fromStdString(dir).toLower();
    const bool missing = lowered.contains(QStringView(u"нет")) || lowered.contains(QStringView(u"missing"));
    const bool readonly = lowered.contains(QStringView(u"readonly"));
    return {!missing, !missing && !readonly};
}

// The folder without any trailing "\" or "/", then "\" and the name: the
// path a Windows user would see, whatever the folder text ended with.
std::string filePath(const std::string& dir, const std::string& name)
{
    const std::size_t end = dir.find_last_not_of("\\/");
    const std::string folder = end == std::string::npos ? std::string() : dir.substr(0, end + 1);
    return folder + "\\" + name;
}

// The storage as last written: a JSON object of texts. Anything else reads
// as empty storage, as a fresh browser profile would; members that are not
// texts are dropped.
Json loadStorage(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return Json::object();
    const QByteArray bytes = file.readAll();
    Json parsed = parseJsonWithin<Json>(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    Json storage = Json::object();
    if (!parsed.is_object()) return storage;
    for (auto& [key, value] : parsed.items()) {
        if (value.is_string()) storage[key] = std::move(value);
    }
    return storage;
}

// Written under a temporary name in the same folder and renamed over the
// target, so a killed process leaves the old or the new file, never half of
// one. Not synced to disk: this stands in for browser storage, which is not
// either, and a sync on every state write would make the simulated host
// slower than the machine it stands in for.
void saveStorage(const QString& path, const Json& storage)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // A text that is not UTF-8 is stored with replacement characters rather
    // than failing the dump: the file must stay readable JSON.
    const std::string text = storage.dump(-1, ' ', false, Json::error_handler_t::replace);
    const auto size = static_cast<qint64>(text.size());
    const QString temporary = path + ".tmp";
    QFile file(temporary);
    bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.data(), size) == size;
    QString error = file.errorString();
    file.close();
    std::error_code renamed;
    if (written) {
        std::filesystem::rename(temporary.toStdU16String(), path.toStdU16String(), renamed);
        if (renamed) error = QString::fromStdString(renamed.message());
    }
    if (!written || renamed) {
        QFile::remove(temporary);
        throw Failure("cannot save " + path.toStdString() + ": " + error.toStdString());
    }
}

} // namespace

SimulatedHost::SimulatedHost(QString storagePath)
    : m_storagePath(std::move(storagePath)), m_storage(loadStorage(m_storagePath))
{
}

QCoro::Task<HostInfo> SimulatedHost::info()
{
    co_return HostInfo{"БРАУЗЕР", "browser", "0.9.0-dev", "C:\\Users\\Цех\\Documents"};
}

QCoro::Task<std::vector<std::string>> SimulatedHost::printers()
{
    co_return std::vector<std::string>(kPrinters.begin(), kPrinters.end());
}

QCoro::Task<SpooledDocument> SimulatedHost::printRaw(std::string printer, std::string bytes, std::string title)
{
    if (std::find(kPrinters.begin(), kPrinters.end(), printer) == kPrinters.end())
        throw Failure("принтер «" + printer + "» не найден");
    m_printed.push_back(Json{{"printer", printer}, {"data", base64Encode(bytes)}, {"title", title}});
    SpooledDocument document{"RAW", std::to_string(m_printed.size())};
    co_return document;
}

// Its printers print everything at once and keep no jobs: idle, nothing
// wrong, no job known.
QCoro::Task<SpoolerStatus> SimulatedHost::printerStatus(std::string printer, std::optional<std::string> /*jobId*/)
{
    if (std::find(kPrinters.begin(), kPrinters.end(), printer) == kPrinters.end())
        throw Failure("принтер «" + printer + "» не найден");
    SpoolerStatus status{"idle", {}, true, std::nullopt};
    co_return status;
}

QCoro::Task<> SimulatedHost::tcpSend(std::string host, int port, std::string bytes)
{
    m_sent.push_back(Json{{"host", host}, {"port", port}, {"data", base64Encode(bytes)}});
    co_return;
}

QCoro::Task<std::string> SimulatedHost::tcpQuery(std::string, int, std::string, AnswerEnd)
{
    throw NotAnswering(std::string(host::kTcpNotAnsweringText));
    co_return std::string();
}

QCoro::Task<std::string> SimulatedHost::writeFile(std::string dir, std::string name, std::string bytes)
{
    if (!judgeFolder(dir).exists) throw Failure("no folder: " + dir);
    std::string path = filePath(dir, name);
    m_files[path] = base64Encode(bytes);
    co_return path;
}

QCoro::Task<std::optional<std::string>> SimulatedHost::readFile(std::string dir, std::string name)
{
    const auto it = m_files.find(filePath(dir, name));
    if (it == m_files.end()) co_return std::nullopt;
    co_return base64Decode(it->get<std::string>());
}

QCoro::Task<std::optional<std::string>> SimulatedHost::fileDigest(std::string dir, std::string name)
{
    const auto it = m_files.find(filePath(dir, name));
    if (it == m_files.end()) co_return std::nullopt;
    co_return sha256Hex(base64Decode(it->get<std::string>()));
}

QCoro::Task<DirCheck> SimulatedHost::checkDir(std::string dir)
{
    const FolderText folder = judgeFolder(dir);
    co_return DirCheck{folder.exists, folder.writable, std::nullopt};
}

QCoro::Task<std::optional<std::string>> SimulatedHost::read(std::string name)
{
    co_return storedText(kKeyPrefix + name);
}

QCoro::Task<> SimulatedHost::write(std::string name, std::string text)
{
    store(kKeyPrefix + name, text);
    co_return;
}

QCoro::Task<std::optional<std::string>> SimulatedHost::secretGet() { co_return storedText(kSecretKey); }

QCoro::Task<> SimulatedHost::secretSet(std::optional<std::string> value)
{
    store(kSecretKey, value);
    co_return;
}

QCoro::Task<> SimulatedHost::open(std::string path)
{
    // As on the machine: only a PDF that is there opens, the path as
    // writeFile answered it.
    if (!m_files.contains(path) || !host::hasPdfExtension(path)) throw Failure(std::string(host::kOnlySavedPdfText));
    co_return;
}

QCoro::Task<> SimulatedHost::reveal(std::string) { co_return; }

QCoro::Task<> SimulatedHost::support(std::string wa, std::string text)
{
    m_support = Json{{"wa", std::move(wa)}, {"text", std::move(text)}};
    co_return;
}

nlohmann::ordered_json SimulatedHost::record() const
{
    Json record{{"printed", m_printed}, {"files", m_files}, {"sent", m_sent}};
    if (m_support) record["support"] = *m_support;
    return record;
}

std::optional<std::string> SimulatedHost::storedText(const std::string& key) const
{
    const auto it = m_storage.find(key);
    if (it == m_storage.end()) return std::nullopt;
    return it->get<std::string>();
}

void SimulatedHost::store(const std::string& key, const std::optional<std::string>& text)
{
    Json next = m_storage;
    if (text)
        next[key] = *text;
    else
        next.erase(key);
    saveStorage(m_storagePath, next);
    m_storage = std::move(next);
}

} // namespace kamuro
