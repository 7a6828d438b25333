#include "app/update/update_child.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTimer>

#include "app/update/update_error.h"
#include "async/async_event.h"

namespace kamuro::update {

namespace {

using Json = nlohmann::ordered_json;

// How much of an unreadable answer the failure quotes.
constexpr std::size_t kQuotedBytes = 120;

// The answer is the last line that is not empty (the empty ones are the
// copy's signs of life).
std::string lastLine(const std::string& output)
{
    const std::size_t end = output.find_last_not_of("\r\n");
    if (end == std::string::npos) return {};
    const std::size_t newline = output.find_last_of('\n', end);
    const std::size_t start = newline == std::string::npos ? 0 : newline + 1;
    return output.substr(start, end + 1 - start);
}

std::string endText(const QProcess& child)
{
    if (child.exitStatus() == QProcess::CrashExit) return "the update check stopped without an answer (it crashed)";
    return "the update check stopped without an answer (exit code " + std::to_string(child.exitCode()) + ")";
}

// The copy's answer, or the UpdateError that tells why there is none.
Json answerOf(const std::string& output, const QProcess& child)
{
    const std::string line = lastLine(output);
    if (line.empty()) throw UpdateError(endText(child));
    Json answer = Json::parse(line, nullptr, false);
    if (!answer.is_object())
        throw UpdateError("the update check gave an answer that is not one: " + line.substr(0, kQuotedBytes));
    const auto error = answer.find("error");
    if (error != answer.end()) throw UpdateError(error->is_string() ? error->get<std::string>() : error->dump());
    return answer;
}

} // namespace

ChildUpdater::ChildUpdater(UpdaterSettings settings, std::function<void()> quit, QString program, int graceMs)
    : m_settings(std::move(settings)), m_local(m_settings, std::move(quit)),
      m_program(program.isEmpty() ? QCoreApplication::applicationFilePath() : std::move(program)), m_graceMs(graceMs)
{
    // The copy must put the installer where this program's file is.
    if (m_settings.executable.empty()) m_settings.executable = QCoreApplication::applicationFilePath().toStdString();
}

QCoro::Task<Json> ChildUpdater::runStep(Json request)
{
    QProcess child;
    // The copy's warnings go where this program's go.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    AsyncEvent ended;
    std::string output;
    std::string failure;
    QTimer silence;
    silence.setSingleShot(true);
    const int silenceMs = m_settings.timeoutMs + m_graceMs;
    QObject::connect(&child, &QProcess::readyReadStandardOutput, &child, [&child, &output, &silence, silenceMs] {
        output += child.readAllStandardOutput().toStdString();
        silence.start(silenceMs);
    });
    QObject::connect(&child, &QProcess::finished, &child, [ended]() mutable { ended.fire(); });
    QObject::connect(&child, &QProcess::errorOccurred, &child,
                     [&child, &failure, ended](QProcess::ProcessError error) mutable {
                         if (error != QProcess::FailedToStart) return;
                         failure = "cannot start the update check: " + child.errorString().toStdString();
                         ended.fire();
                     });
    const std::string timeoutText = noAnswerText(m_settings.timeoutMs);
    QObject::connect(&silence, &QTimer::timeout, &child, [&child, &failure, timeoutText] {
        failure = timeoutText;
        child.kill();
    });
    child.start(m_program, {QString::fromLatin1(kUpdateStepArgument)});
    const std::string text = request.dump();
    child.write(text.data(), static_cast<qint64>(text.size()));
    child.closeWriteChannel();
    silence.start(silenceMs);
    co_await ended;
    silence.stop();
    output += child.readAllStandardOutput().toStdString();
    if (!failure.empty()) throw UpdateError(failure);
    Json answer = answerOf(output, child);
    co_return answer;
}

QCoro::Task<std::optional<OfferedUpdate>> ChildUpdater::check()
{
    const Json request = updateStepRequest(UpdateStep::Check, m_settings, std::nullopt);
    const Json answer = co_await runStep(request);
    std::optional<OfferedUpdate> offered;
    const auto update = answer.find("update");
    if (update == answer.end()) throw UpdateError("the update check gave no \"update\"");
    if (!update->is_null()) offered = offeredUpdateOf(*update);
    co_return offered;
}

QCoro::Task<> ChildUpdater::downloadAndInstall(OfferedUpdate update)
{
    const std::optional<OfferedUpdate> offered = update;
    const Json request = updateStepRequest(UpdateStep::Install, m_settings, offered);
    const Json answer = co_await runStep(request);
    const auto installer = answer.find("installer");
    if (installer == answer.end() || !installer->is_string())
        throw UpdateError("the update step gave no \"installer\"");
    m_local.startInstaller(installer->get<std::string>());
}

UpdateDeps updateDepsOf(ChildUpdater& updater, bool native)
{
    // Waiting, the clock and the restart as the in-process updater has them.
    UpdateDeps deps = updateDepsOf(updater.m_local, native);
    deps.check = [&updater] { return updater.check(); };
    deps.downloadAndInstall = [&updater](OfferedUpdate update) {
        return updater.downloadAndInstall(std::move(update));
    };
    return deps;
}

} // namespace kamuro::update
