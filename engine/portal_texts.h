#pragma once
// Small pieces of the portal protocol shared by the engine's files.

#include <string>

#include <QCoro/QCoroTask>

#include "engine/fetch.h"

namespace kamuro {

// Refused pairings, by the answer's "error".
inline constexpr const char* kBadCodeText = "Код не подошёл или устарел — сделайте новый в KAMURO";
inline constexpr const char* kTooManyTriesText = "Слишком много попыток — подождите 10 минут";
// A successful pairing answer without a device id or key.
inline constexpr const char* kPairingIncompleteText =
    "KAMURO не прислал ключ устройства — сделайте новый код и попробуйте ещё раз";
// A poll answer whose body is not JSON.
inline constexpr const char* kPollNotJsonText = "KAMURO прислал непонятный ответ";
// A poll answer longer than kMaxPollAnswerBytes.
inline constexpr const char* kPollTooLargeText = "KAMURO прислал слишком большой ответ (больше 96 МБ)";

bool isSuccess(int status); // 200 ... 299
// The body of a pairing or scan answer; one beyond kMaxAnswerBytes reads as
// empty, that is, as an answer that is not JSON.
QCoro::Task<std::string> smallAnswerBody(HttpReply& reply);
std::string portalStatusText(int status); // "KAMURO ответил {status}"
// `text` as one URL path segment: letters, digits, "-" and "_" as they are,
// every other byte percent-encoded.
std::string pathSegment(const std::string& text);

} // namespace kamuro
