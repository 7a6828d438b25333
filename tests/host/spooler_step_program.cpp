// The printer tests run the print step program built with them; the test
// program itself is not where the step is installed.

#include "host/spooler.h"

namespace {

const bool kStepProgramSet = [] {
    kamuro::host::setPrintStepProgram(KAMURO_CUPS_STEP);
    return true;
}();

} // namespace
