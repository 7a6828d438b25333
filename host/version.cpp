// The program's version: the CMake project's, fixed at build time. It is
// alone in its file so that a program can link another version in its
// place: the update tests build the next release of the program that way.

#include "host/info.h"

namespace kamuro::host {

std::string programVersion() { return KAMURO_VERSION; }

} // namespace kamuro::host
