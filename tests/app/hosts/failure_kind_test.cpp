// A host failure's kind crosses the command layer with its text and comes
// out of NativeHost as the engine's exception of that kind: a send the
// printer took part of as PartlySent, a stop as Stopped, a printer that keeps
// silent as NotAnswering, anything else as a plain Failure. Services that
// throw each kind stand in for the machine's.

#include <gtest/gtest.h>

#include <QCoro/QCoroTask>

#include "app/hosts/native_host.h"
#include "engine/engine_errors.h"
#include "host/commands.h"
#include "host/host_error.h"
#include "host/native_services.h"
#include "tests/app/hosts/outcome.h"

namespace kamuro {
namespace {

using test::ending;

// The machine's services, but each transfer throws the failure it is given.
class FailingServices : public host::NativeServices {
public:
    std::function<void()> fail;

    host::SpooledDocument printRaw(const std::string&, const std::string&, const std::string&) override
    {
        fail();
        return {};
    }
    void tcpSend(const std::string&, int, const std::string&) override { fail(); }
    std::string tcpQuery(const std::string&, int, const std::string&, const host::AnswerEnd&) override
    {
        fail();
        return {};
    }
};

TEST(FailureKind, CrossesTheCommandLayerAndBecomesTheEnginesException)
{
    struct Case {
        const char* name;
        std::function<void()> fail;
        const char* answer; // the command layer's failure answer
        const char* seen;   // what the engine sees
    };
    const Case kCases[] = {
        {"partly sent", [] { throw host::PartlySentError("Connection reset by peer (os error 104)"); },
         R"x({"error":"Connection reset by peer (os error 104)","kind":"partly_sent"})x",
         "PartlySent: Connection reset by peer (os error 104)"},
        {"stopped", [] { throw host::StoppedError(); },
         R"x({"error":"Остановлено: программа закрывается","kind":"stopped"})x",
         "Stopped: Остановлено: программа закрывается"},
        {"not answering", [] { throw host::NotAnsweringError("not answering"); },
         R"x({"error":"not answering","kind":"not_answering"})x", "NotAnswering: not answering"},
        {"failed", [] { throw host::HostError("Connection refused (os error 111)"); },
         R"x({"error":"Connection refused (os error 111)"})x", "Failure: Connection refused (os error 111)"},
        {"not a host failure", [] { throw std::runtime_error("bad_alloc"); }, R"x({"error":"bad_alloc"})x",
         "Failure: bad_alloc"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        try {
            c.fail();
        } catch (const std::exception& failure) {
            EXPECT_EQ(host::failureAnswer(failure).dump(), c.answer);
        }
        FailingServices services;
        services.fail = c.fail;
        NativeHost host(services);
        EXPECT_EQ(ending(host.tcpSend("127.0.0.1", 9100, "^XA^XZ")), c.seen);
        EXPECT_EQ(ending(host.printRaw("Xprinter", "^XA^XZ", "Заказ")), c.seen);
        EXPECT_EQ(ending(host.tcpQuery("127.0.0.1", 9100, "~HS", AnswerEnd{3, 3})), c.seen);
    }
}

} // namespace
} // namespace kamuro
