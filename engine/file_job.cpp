// Machine file jobs: programs written into a machine's folder, never over a
// file the engine did not write unless the user allowed that very file.

#include "engine/engine.h"

#include <sodium.h>

#include <QString>

#include "engine/safe_file_name.h"
#include "core/base64.h"
#include "core/text.h"

namespace kamuro {

namespace {

constexpr const char* kNoMachineText = "Станок не найден в настройках этого компьютера";

struct IncomingFile {
    std::string name;   // after safeFileName
    std::string bytes;
};

std::string sha256Hex(const std::string& bytes)
{
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char byte : digest) {
        hex += kHex[byte >> 4];
        hex += kHex[byte & 15];
    }
    return hex;
}

// Every file decoded before anything is written, so damaged data never
// leaves a job half done.
std::vector<IncomingFile> incomingFiles(const Json& payload)
{
    std::vector<IncomingFile> files;
    const Json list = payload.value("files", Json());
    if (!list.is_array()) return files;
    for (const auto& file : list) {
        const Json name = file.is_object() ? file.value("name", Json()) : Json();
        IncomingFile incoming{safeFileName(name.is_string() ? name.get<std::string>() : std::string()), {}};
        const Json data = file.is_object() ? file.value("data", Json()) : Json();
        if (!data.is_string()) throw Failure("Файл «" + incoming.name + "» пришёл без данных");
        try {
            incoming.bytes = base64Decode(data.get<std::string>());
        } catch (const Base64Error& error) {
            throw Failure("Файл «" + incoming.name + "» пришёл повреждённым: " + error.what());
        }
        files.push_back(std::move(incoming));
    }
    return files;
}

std::string joinNames(const std::vector<FileConflict>& conflicts)
{
    std::string names;
    for (const auto& conflict : conflicts) names += (names.empty() ? "" : ", ") + conflict.name;
    return names;
}

std::string conflictMessage(const std::string& folder, const std::vector<FileConflict>& conflicts,
                            std::size_t writtenCount)
{
    std::string message = "Не заменено — в папке " + folder +
                          " уже есть файл с таким именем, и он не от KAMURO: " + joinNames(conflicts) + ".";
    if (writtenCount > 0) message += " Остальные " + std::to_string(writtenCount) + " записаны.";
    return message + " Проверьте его и выберите «Заменить» или «Оставить их файл».";
}

// A file's path as the texts show it: the folder and the name, with one
// separator between them, also when the folder already ends in one.
std::string shownPath(const std::string& folder, const std::string& name)
{
    const bool separated = !folder.empty() && (folder.back() == '\\' || folder.back() == '/');
    return folder + (separated ? "" : "\\") + name;
}

} // namespace

std::string pathKey(const std::string& folder, const std::string& name)
{
    std::string dir = trimText(folder);
    while (!dir.empty() && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
    // Full Unicode lower-casing, so Cyrillic folder and file names fold too.
    return QString::fromStdString(dir + "\\" + name).toLower().toStdString();
}

QCoro::Task<std::string> Engine::filesJob(Json payload, std::optional<MachineEntry> machine)
{
    if (!machine) throw Failure(kNoMachineText);
    const std::string folder = machine->folder;
    if (folder.empty()) throw Failure("У станка «" + machine->name + "» не указана папка");

    const std::vector<IncomingFile> files = incomingFiles(payload);
    std::vector<FileConflict> conflicts;
    std::vector<std::string> writtenPaths;
    for (const auto& file : files) {
        const std::string key = pathKey(folder, file.name);
        const std::string digest = sha256Hex(file.bytes);
        const std::optional<std::string> present = co_await m_host.readFile(folder, file.name);
        if (present) {
            const std::string found = sha256Hex(*present);
            if (found == digest) {
                m_written.set(key, digest);
                writtenPaths.push_back(shownPath(folder, file.name));
                continue;
            }
            const std::string* ours = m_written.find(key);
            const std::string* allowed = m_allowed.find(key);
            if (!(ours && *ours == found) && !(allowed && *allowed == found)) {
                conflicts.push_back(FileConflict{shownPath(folder, file.name), folder, file.name, found});
                continue;
            }
        }
        std::string path = co_await m_host.writeFile(folder, file.name, file.bytes);
        writtenPaths.push_back(std::move(path));
        m_written.setNewest(key, digest);
        m_allowed.erase(key);
    }
    m_written.dropOldestBeyond(kWrittenLimit);
    co_await saveWritten();
    co_await saveAllowed();

    if (!conflicts.empty()) {
        const std::string message = conflictMessage(folder, conflicts, writtenPaths.size());
        throw ConflictError(message, std::move(conflicts));
    }
    if (writtenPaths.size() == 1) co_return writtenPaths.front();
    co_return std::to_string(writtenPaths.size()) + " файлов в " + folder;
}

QCoro::Task<> Engine::replace(std::string jobId)
{
    const JournalEntry* entry = findEntry(jobId);
    if (!entry || !entry->conflicts || entry->conflicts->empty()) co_return;
    for (const auto& conflict : *entry->conflicts) m_allowed.set(pathKey(conflict.dir, conflict.name), conflict.sha);
    co_await saveAllowed();
    co_await repeat(jobId);
    if (JournalEntry* settled = findEntry(jobId)) settled->kept = true;
    co_await saveJournal();
    emit();
}

QCoro::Task<> Engine::keep(std::string jobId)
{
    JournalEntry* entry = findEntry(jobId);
    if (!entry) co_return;
    entry->kept = true;
    entry->detail += " — оставлен файл цеха, наш не записан.";
    co_await saveJournal();
    emit();
}

} // namespace kamuro
