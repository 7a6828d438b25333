#include <gtest/gtest.h>

#include <string>

#include "core/device_names.h"

namespace kamuro {
namespace {

TEST(DeviceNames, AreKnownInAnyCaseWithOrWithoutExtension)
{
    struct Case {
        const char* name;
        bool device;
    };
    const Case kCases[] = {
        {"CON", true},
        {"con", true},
        {"Prn", true},
        {"aux.nc", true},
        {"NUL.txt", true},
        {"nul.tar.gz", true},
        {"COM1", true},
        {"com9.mpr", true},
        {"COM0", true},
        {"LPT1", true},
        {"lpt9.prn", true},
        {"CON .nc", true},
        {"COM\xC2\xB9", true},
        {"LPT\xC2\xB3.txt", true},
        {"CON.", true},
        // Not devices: longer or shorter stems, other numbers, the name inside another.
        {"CONSOLE", false},
        {"CO", false},
        {"COM10", false},
        {"COM", false},
        {"LPT", false},
        {"COMA.nc", false},
        {"ACON", false},
        {"_CON.nc", false},
        {"CON-17.zpl", false},
        {"CON_.nc", false},
        {" CON", false},
        {"NULL", false},
        {"", false},
        {"file", false},
        {"COM\xC2\xB4", false},
        {"0012x001.nc", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isWindowsDeviceName(c.name), c.device);
    }
}

} // namespace
} // namespace kamuro
