// What both socket implementations share: the deadline texts and how a
// failed send is told (partly sent or not).

#include "host/tcp.h"

#include "host/host_error.h"
#include "host/stop_request.h"

namespace kamuro::host {

namespace {

// Whole seconds, rounded up: a limit of 1.5 s reads "2 с", never "1 с".
std::string seconds(std::chrono::milliseconds duration)
{
    return std::to_string(std::chrono::ceil<std::chrono::seconds>(duration).count()) + " с";
}

} // namespace

std::string tcpStalledText(std::chrono::milliseconds stall)
{
    return "Принтер не принимает данные: за " + seconds(stall) + " не принято ни байта";
}

std::string tcpTooSlowText(std::chrono::milliseconds allowance)
{
    return "Принтер принимает данные слишком медленно: задание не принято за " + seconds(allowance);
}

void checkSendProgress(const TransferDeadline& deadline)
{
    if (stopRequested()) throw StoppedError();
    const std::optional<Overdue> overdue = deadline.overdue();
    if (!overdue) return;
    failSend(deadline, *overdue == Overdue::Stalled ? tcpStalledText(deadline.stall())
                                                    : tcpTooSlowText(deadline.allowance()));
}

void failSend(const TransferDeadline& deadline, const std::string& text)
{
    if (deadline.taken() > 0) throw PartlySentError(text);
    throw HostError(text);
}

} // namespace kamuro::host
