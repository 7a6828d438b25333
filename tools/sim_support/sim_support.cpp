#include "tools/sim_support/sim_support.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include <pthread.h>

namespace kamuro::sim_support {

sigset_t blockStopSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    return signals;
}

void waitForStopSignal(const sigset_t& signals)
{
    int received = 0;
    sigwait(&signals, &received);
}

void writePortFile(const std::filesystem::path& file, int port)
{
    const std::filesystem::path temporary = file.string() + ".tmp";
    std::ofstream(temporary) << port << '\n';
    std::filesystem::rename(temporary, file);
}

int portOption(const std::string& text)
{
    const bool digits = !text.empty() && text.size() <= 5 &&
                        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits || std::stoi(text) > 65535) throw std::invalid_argument("--port needs a number 0...65535");
    return std::stoi(text);
}

void readOptions(const std::vector<std::string>& args, bool& help,
                 const std::function<void(const std::string& option, const std::string& value)>& take)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        if (option == "-h" || option == "--help") {
            help = true;
            continue;
        }
        if (i + 1 >= args.size()) throw std::invalid_argument("unknown option or missing value: " + option);
        take(option, args[++i]);
    }
}

} // namespace kamuro::sim_support
