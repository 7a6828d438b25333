#include "engine/failure_text.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <string_view>

namespace kamuro {

namespace {

// The forms of the peer's name a sentence needs.
struct PeerNames {
    const char* nominative; // "Принтер"
    const char* genitive;   // "принтера"
};

PeerNames namesOf(Peer peer)
{
    return peer == Peer::Printer ? PeerNames{"Принтер", "принтера"}
                                 : PeerNames{"Сервер обновлений", "сервера обновлений"};
}

// One row: every needle must occur in the lower-cased raw text. In the
// sentence "{S}" stands for the peer's name, "{G}" for its genitive.
struct Row {
    std::initializer_list<std::string_view> needles;
    const char* sentence;
    bool updateOnly;
};

// The texts come from strerror and gai_strerror (Linux), the system's
// messages with their Winsock codes (Windows, in the user's language, so the
// code is what is matched there), Qt's network errors and the updater's own
// texts. First match wins: a wrapped text ("cannot reach the update server:
// Connection refused") is told by the cause it names.
const Row kRows[] = {
    {{"connection refused"}, "{S} не принимает соединение", false},
    {{"os error 10061)"}, "{S} не принимает соединение", false},
    {{"timed out"}, "{S} не отвечает", false},
    {{"os error 10060)"}, "{S} не отвечает", false},
    {{"did not answer within"}, "{S} не отвечает", false},
    {{"no route to host"}, "{S} недоступен в сети", false},
    {{"host is unreachable"}, "{S} недоступен в сети", false},
    {{"os error 10065)"}, "{S} недоступен в сети", false},
    {{"network is unreachable"}, "Компьютер не подключён к сети", false},
    {{"os error 10051)"}, "Компьютер не подключён к сети", false},
    {{"network access is disabled"}, "Компьютер не подключён к сети", false},
    {{"host ", " not found"}, "Адрес {G} не найден в сети", false},
    {{"name or service not known"}, "Адрес {G} не найден в сети", false},
    {{"temporary failure in name resolution"}, "Адрес {G} не найден в сети", false},
    {{"no address"}, "Адрес {G} не найден в сети", false},
    {{"os error 11001)"}, "Адрес {G} не найден в сети", false},
    {{"connection reset"}, "{S} оборвал соединение", false},
    {{"os error 10054)"}, "{S} оборвал соединение", false},
    {{"remote host closed"}, "{S} оборвал соединение", false},
    {{"failed to write whole buffer"}, "{S} перестал принимать данные", false},
    {{"failed to fetch"}, "Нет связи — проверьте интернет на этом компьютере", false},
    {{"ssl"}, "Защищённое соединение не установлено", false},
    {{"tls"}, "Защищённое соединение не установлено", false},
    {{"certificate"}, "Защищённое соединение не установлено", false},
    {{"update manifest"}, "Сервер обновлений прислал непонятное описание обновления", true},
    {{"is not a semantic version"}, "Сервер обновлений прислал непонятное описание обновления", true},
    {{"signed with another key"}, "Файл обновления подписан не KAMURO — он не установлен", true},
    {{"signature"}, "Подпись файла обновления не сошлась — он не установлен", true},
    {{"only https is allowed"}, "Адрес обновления небезопасен — обновление не загружено", true},
    {{"the update server answered"}, "Сервер обновлений ответил ошибкой", true},
};

constexpr const char* kUpdateFailed = "Обновление не удалось";

std::string lowerAscii(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool matches(const Row& row, const std::string& lowered)
{
    return std::all_of(row.needles.begin(), row.needles.end(),
                       [&](std::string_view needle) { return lowered.find(needle) != std::string::npos; });
}

std::string withNames(std::string sentence, const PeerNames& names)
{
    for (const auto& [slot, name] : {std::pair{"{S}", names.nominative}, std::pair{"{G}", names.genitive}}) {
        const std::string_view key(slot);
        for (auto at = sentence.find(key); at != std::string::npos; at = sentence.find(key))
            sentence.replace(at, key.size(), name);
    }
    return sentence;
}

// Cyrillic in UTF-8 begins with the lead bytes 0xD0 to 0xD3.
bool holdsCyrillic(const std::string& text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0xD0 && byte <= 0xD3;
    });
}

} // namespace

std::string explainedFailure(const std::string& raw, Peer peer)
{
    const std::string lowered = lowerAscii(raw);
    for (const Row& row : kRows) {
        if (row.updateOnly && peer != Peer::UpdateServer) continue;
        if (matches(row, lowered)) return withNames(row.sentence, namesOf(peer)) + " (" + raw + ")";
    }
    if (peer != Peer::UpdateServer || holdsCyrillic(raw)) return raw;
    return std::string(kUpdateFailed) + " (" + raw + ")";
}

} // namespace kamuro
