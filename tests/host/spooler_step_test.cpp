// The printer commands over print steps that misbehave (stand-in programs
// in place of kamuro-cups-step): each fails with a text naming the program,
// a failure text of the step comes back unchanged, and no child is left.

#include "host/spooler.h"

#include "host/host_error.h"
#include "tests/host/host_test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include <sys/wait.h>

namespace kamuro::host {
namespace {

using std::chrono::milliseconds;
using test::errorOf;
using test::TempFolder;

// The step program for one test, then the build's own again.
class StepProgram {
public:
    StepProgram(const TempFolder& folder, const std::string& script) : m_path(folder / "kamuro-cups-step")
    {
        test::writeBytes(m_path, "#!/bin/sh\n" + script + "\n");
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all);
        setPrintStepProgram(m_path);
    }
    ~StepProgram() { setPrintStepProgram(KAMURO_CUPS_STEP); }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

bool noChildLeft()
{
    int status = 0;
    return ::waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD;
}

// `text` with "{program}" standing for `program`.
std::string naming(std::string text, const std::string& program)
{
    if (const auto at = text.find("{program}"); at != std::string::npos) text.replace(at, 9, program);
    return text;
}

TEST(SpoolerStep, AStepThatFailsIsNamedAndLeavesNoChild)
{
    // More than a socket buffer holds: the document is still being written
    // when the step has gone, which must be a failure, never SIGPIPE.
    const std::string big(1024 * 1024, 'Z');
    struct Case {
        const char* name;
        const char* script;   // the stand-in step
        std::string document; // printed
        std::string expected; // "{program}" stands for its path
        std::string expectedPrint;
    };
    const Case kCases[] = {
        {"a failure text of the step", R"(read head; echo '{"error":"принтер «Zebra» не найден: Not Found"}')", big,
         "принтер «Zebra» не найден: Not Found", "принтер «Zebra» не найден: Not Found"},
        {"exits without an answer", "exit 3", big, "служба печати (CUPS): {program} завершилась без ответа (код 3)",
         "служба печати (CUPS): {program} завершилась без ответа (код 3)"},
        {"killed", "kill -9 $$", big, "служба печати (CUPS): {program} завершилась без ответа (сигнал 9)",
         "служба печати (CUPS): {program} завершилась без ответа (сигнал 9)"},
        {"answers no JSON", "echo 'Segmentation fault'", big,
         "служба печати (CUPS): {program} ответила не по форме: «Segmentation fault»",
         "служба печати (CUPS): {program} ответила не по форме: «Segmentation fault»"},
        {"answers another object", R"(echo '{"printers":"Zebra"}')", big,
         R"(служба печати (CUPS): {program} ответила не по форме: {"printers":"Zebra"})",
         R"(служба печати (CUPS): {program} ответила не по форме: {"printers":"Zebra"})"},
        // 0.5 s and 2 s for the start; for the document 1 s more for its size.
        {"never answers", "exec sleep 60", "^XA^XZ", "служба печати (CUPS) не ответила за 3 с ({program})",
         "служба печати (CUPS) не ответила за 4 с ({program})"},
    };
    const TempFolder folder("kamuro-step");
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const StepProgram step(folder, c.script);
        EXPECT_EQ(errorOf([] { listPrintersService(milliseconds(500)); }), naming(c.expected, step.path()));
        EXPECT_TRUE(noChildLeft());
        EXPECT_EQ(errorOf([&] { printRawService("Zebra", c.document, "t", milliseconds(500)); }),
                  naming(c.expectedPrint, step.path()));
        EXPECT_TRUE(noChildLeft());
    }
}

TEST(SpoolerStep, AMissingStepProgramIsNamed)
{
    const TempFolder folder("kamuro-step");
    const std::string missing = folder / "kamuro-cups-step";
    setPrintStepProgram(missing);
    const std::string text = errorOf([] { listPrintersService(); });
    setPrintStepProgram(KAMURO_CUPS_STEP);
    EXPECT_EQ(text, "служба печати (CUPS): " + missing + " не запускается: No such file or directory (os error 2)");
}

} // namespace
} // namespace kamuro::host
