// Raw network and updater failures told in Russian, the raw text kept.

#include <gtest/gtest.h>

#include "engine/failure_text.h"

namespace kamuro {
namespace {

TEST(FailureText, RawTextsGetASentenceAndKeepTheirWords)
{
    struct Case {
        const char* raw;
        Peer peer;
        const char* sentence; // "" : the raw text stays as it is
    };
    const Case kCases[] = {
        {"Connection refused (os error 111)", Peer::Printer, "Принтер не принимает соединение"},
        {"connection timed out", Peer::Printer, "Принтер не отвечает"}, // the TCP service's own text
        {"Connection timed out (os error 110)", Peer::Printer, "Принтер не отвечает"},
        {"No route to host (os error 113)", Peer::Printer, "Принтер недоступен в сети"},
        {"Network is unreachable (os error 101)", Peer::Printer, "Компьютер не подключён к сети"},
        {"Name or service not known (os error -2)", Peer::Printer, "Адрес принтера не найден в сети"},
        {"Temporary failure in name resolution (os error -3)", Peer::Printer, "Адрес принтера не найден в сети"},
        {"no address", Peer::Printer, "Адрес принтера не найден в сети"},
        {"Connection reset by peer (os error 104)", Peer::Printer, "Принтер оборвал соединение"},
        {"failed to write whole buffer", Peer::Printer, "Принтер перестал принимать данные"},
        // Windows words in the user's language: the Winsock code tells.
        {"Подключение не установлено, т.к. конечный компьютер отверг запрос на подключение. (os error 10061)",
         Peer::Printer, "Принтер не принимает соединение"},
        {"Превышен таймаут семафора. (os error 10060)", Peer::Printer, "Принтер не отвечает"},
        {"Этот хост неизвестен. (os error 11001)", Peer::Printer, "Адрес принтера не найден в сети"},
        // The updater wraps Qt's words; the cause decides.
        {"cannot reach the update server: Connection refused", Peer::UpdateServer,
         "Сервер обновлений не принимает соединение"},
        {"cannot reach the update server: Host updates.kamuro.ru not found", Peer::UpdateServer,
         "Адрес сервера обновлений не найден в сети"},
        {"cannot reach the update server: SSL handshake failed", Peer::UpdateServer,
         "Защищённое соединение не установлено"},
        {"the update server did not answer within 60 s", Peer::UpdateServer, "Сервер обновлений не отвечает"},
        {"Failed to fetch", Peer::UpdateServer, "Нет связи — проверьте интернет на этом компьютере"},
        {"the update server answered 503 for https://u/x", Peer::UpdateServer, "Сервер обновлений ответил ошибкой"},
        {"the installer's signature does not verify", Peer::UpdateServer,
         "Подпись файла обновления не сошлась — он не установлен"},
        {"the update manifest is not valid: \"signature\" is missing", Peer::UpdateServer,
         "Сервер обновлений прислал непонятное описание обновления"},
        {"something nobody foresaw", Peer::UpdateServer, "Обновление не удалось"},
        // Left alone: the updater's own Russian, and what a printer job
        // meets that is not the network's.
        {"Эта копия установлена пакетом системы — обновите её через системный менеджер пакетов (apt).",
         Peer::UpdateServer, ""},
        {"Permission denied (os error 13)", Peer::Printer, ""},
        {"the installer's signature does not verify", Peer::Printer, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.raw);
        const std::string expected = *c.sentence ? std::string(c.sentence) + " (" + c.raw + ")" : c.raw;
        EXPECT_EQ(explainedFailure(c.raw, c.peer), expected);
    }
}

} // namespace
} // namespace kamuro
