// Machine file jobs: programs written into a machine's folder, never over a
// file the engine did not write unless the user allowed that very file.

#include "engine/engine.h"

#include <unordered_map>

#include <QString>

#include "core/base64.h"
#include "core/plural.h"
#include "core/sha256.h"
#include "core/text.h"
#include "engine/safe_file_name.h"

namespace kamuro {

namespace {

constexpr const char* kNoMachineText = "Станок не найден в настройках этого компьютера";

struct IncomingFile {
    std::string name; // after safeFileName
    std::string bytes;
};

// A received name as the texts show it: control characters (a NUL among
// them) as U+FFFD, at most 120 characters.
std::string shownName(const std::string& received)
{
    std::string shown;
    for (const char c : received) {
        if (static_cast<unsigned char>(c) < 0x20) {
            shown += "\xEF\xBF\xBD";
        } else {
            shown += c;
        }
    }
    constexpr std::size_t kShownUnits = 120;
    return utf16Length(shown) > kShownUnits ? utf16Prefix(shown, kShownUnits) + "…" : shown;
}

std::string receivedName(const Json& file)
{
    const auto name = file.is_object() ? file.find("name") : file.end();
    return file.is_object() && name != file.end() && name->is_string() ? name->get<std::string>() : std::string();
}

// Two received names that land on one file in the folder ("a/b.nc" and
// "a\b.nc" both become "a_b.nc"; "A.nc" and "a.nc" are one file on Windows)
// would overwrite each other: the job stops before anything is written.
void refuseSharedNames(const Json& list, const std::string& folder)
{
    std::unordered_map<std::string, std::string> byKey; // path key -> received name
    for (const auto& file : list) {
        const std::string received = receivedName(file);
        const std::string name = safeFileName(received);
        const auto [first, added] = byKey.emplace(pathKey(folder, name), received);
        if (added) continue;
        throw Failure("Не записано — файлы «" + shownName(first->second) + "» и «" + shownName(received) +
                      "» получают в папке одно имя «" + name + "»");
    }
}

// Every file decoded before anything is written, so damaged data never
// leaves a job half done. The payload gives up each Base64 text once it is
// decoded, so a large file is not held twice.
std::vector<IncomingFile> incomingFiles(Json& payload, const std::string& folder)
{
    std::vector<IncomingFile> files;
    const auto list = payload.find("files");
    if (list == payload.end() || !list->is_array()) return files;
    refuseSharedNames(*list, folder);
    files.reserve(list->size());
    for (auto& file : *list) {
        IncomingFile incoming{safeFileName(receivedName(file)), {}};
        const auto data = file.is_object() ? file.find("data") : file.end();
        if (!file.is_object() || data == file.end() || !data->is_string())
            throw Failure("Файл «" + incoming.name + "» пришёл без данных");
        try {
            incoming.bytes = base64Decode(data->get_ref<const std::string&>());
        } catch (const Base64Error& error) {
            throw Failure("Файл «" + incoming.name + "» пришёл повреждённым: " + error.what());
        }
        *data = Json();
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

    std::vector<IncomingFile> files = incomingFiles(payload, folder);
    payload = Json();
    std::vector<FileConflict> conflicts;
    std::vector<std::string> writtenPaths;
    for (auto& file : files) {
        const std::string key = pathKey(folder, file.name);
        const std::string digest = sha256Hex(file.bytes);
        // Compared by digest, which the host works out piece by piece, off
        // its queue. A file larger than any the engine can have written
        // comes back as a size mark instead, read not at all: it equals no
        // digest, so it is foreign unless the user allowed that very mark.
        const std::optional<std::string> present = co_await m_host.fileDigest(folder, file.name);
        if (present) {
            const std::string& found = *present;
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
        std::string bytes = std::move(file.bytes); // gone from here once written
        std::string path = co_await m_host.writeFile(folder, file.name, std::move(bytes));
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
    co_return countOf(writtenPaths.size(), kFiles) + " в " + folder;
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
