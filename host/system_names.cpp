#include "host/system_names.h"

#include "host/host_error.h"
#include "host/os_error.h"

namespace kamuro::host {

void refuseNulInName(std::string_view name)
{
    if (holdsNul(name)) throw HostError(invalidNameText());
}

} // namespace kamuro::host
