#include "app/update/update_step.h"

#include <exception>
#include <iostream>
#include <iterator>

#include <QCoreApplication>

#include <QCoro/QCoroTask>

#include "app/update/update_error.h"

namespace kamuro::update {

namespace {

using Json = nlohmann::ordered_json;

std::string textAt(const Json& json, const char* key)
{
    const auto found = json.find(key);
    if (found == json.end() || !found->is_string())
        throw UpdateError(std::string("the update step lacks \"") + key + "\"");
    return found->get<std::string>();
}

UpdaterSettings settingsOf(const Json& request)
{
    UpdaterSettings settings;
    settings.manifest = QUrl(QString::fromStdString(textAt(request, "manifest")));
    settings.publicKey = textAt(request, "publicKey");
    settings.runningVersion = textAt(request, "runningVersion");
    settings.executable = textAt(request, "executable");
    const auto timeout = request.find("timeoutMs");
    if (timeout == request.end() || !timeout->is_number_integer())
        throw UpdateError("the update step lacks \"timeoutMs\"");
    settings.timeoutMs = timeout->get<int>();
    // Every arrival of installer bytes tells the waiting program that this
    // copy is alive.
    settings.received = [] { std::cout << '\n' << std::flush; };
    return settings;
}

QCoro::Task<Json> answerTo(SelfUpdater& updater, Json request)
{
    Json answer = Json::object();
    try {
        const std::string step = textAt(request, "step");
        if (step == "check") {
            const std::optional<OfferedUpdate> offered = co_await updater.check();
            answer["update"] = offered ? offeredUpdateJson(*offered) : Json(nullptr);
        } else if (step == "install") {
            const auto update = request.find("update");
            if (update == request.end()) throw UpdateError("the update step lacks \"update\"");
            const OfferedUpdate offered = offeredUpdateOf(*update);
            const std::string installer = co_await updater.fetchInstaller(offered);
            answer["installer"] = installer;
        } else {
            throw UpdateError("unknown update step \"" + step + "\"");
        }
    } catch (const std::exception& failure) {
        answer = Json::object();
        answer["error"] = std::string(failure.what());
    }
    co_return answer;
}

} // namespace

Json offeredUpdateJson(const OfferedUpdate& update)
{
    Json json = Json::object();
    json["version"] = update.version;
    json["url"] = update.url;
    json["signature"] = update.signature;
    return json;
}

OfferedUpdate offeredUpdateOf(const Json& json)
{
    if (!json.is_object()) throw UpdateError("the offered update is not an object");
    return OfferedUpdate{textAt(json, "version"), textAt(json, "url"), textAt(json, "signature")};
}

Json updateStepRequest(UpdateStep step, const UpdaterSettings& settings, const std::optional<OfferedUpdate>& update)
{
    Json request = Json::object();
    request["step"] = step == UpdateStep::Check ? "check" : "install";
    request["manifest"] = settings.manifest.toString().toStdString();
    request["publicKey"] = settings.publicKey;
    request["runningVersion"] = settings.runningVersion;
    request["timeoutMs"] = settings.timeoutMs;
    request["executable"] = settings.executable;
    if (update) request["update"] = offeredUpdateJson(*update);
    return request;
}

int runUpdateStep(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::string text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    Json answer = Json::object();
    try {
        const Json request = Json::parse(text);
        // The installer is put in place here; starting it and ending the
        // program are the waiting program's part.
        SelfUpdater updater(settingsOf(request), [] {});
        auto step = answerTo(updater, request);
        step.then([&answer](Json stepAnswer) {
            answer = std::move(stepAnswer);
            QCoreApplication::exit(0);
        });
        if (!step.isReady()) app.exec();
    } catch (const std::exception& failure) {
        answer["error"] = std::string("the update step cannot read its request: ") + failure.what();
    }
    std::cout << answer.dump() << std::endl;
    return 0;
}

} // namespace kamuro::update
