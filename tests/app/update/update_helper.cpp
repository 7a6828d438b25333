// Runs one update check with the real self-updater and the real restart:
//   kamuro_update_helper MANIFEST_URL PUBLIC_KEY EXECUTABLE [ARGUMENT...]
// EXECUTABLE is replaced by the installer and then exec'd with the
// arguments. Exit codes: 1 the flow reported an error (printed), 2 usage,
// 3 no update was installed.

#include <cstdio>
#include <string>
#include <vector>

#include <QCoreApplication>

#include <QCoro/QCoroTask>

#include "app/update/self_updater.h"
#include "app/update/update_flow.h"

using namespace kamuro;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 4) {
        std::fputs("usage: kamuro_update_helper MANIFEST_URL PUBLIC_KEY EXECUTABLE [ARGUMENT...]\n", stderr);
        return 2;
    }
    update::UpdaterSettings settings;
    settings.manifest = QUrl(QString::fromUtf8(argv[1]));
    settings.publicKey = argv[2];
    settings.executable = argv[3];
    settings.arguments = std::vector<std::string>(argv + 4, argv + argc);
    update::SelfUpdater updater(settings);
    std::string error;
    const auto report = [&error](const ui::UpdateReport& part) {
        if (part.error && !part.error->empty()) error = *part.error;
    };
    QCoro::waitFor(update::runUpdateCheck([] { return true; }, report, update::updateDepsOf(updater, true)));
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 3;
}
