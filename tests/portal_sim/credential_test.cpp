// The device credential guards poll, repeat and scan: anything but the key
// of a paired, not revoked device answers 401.

#include "portal_fixture.h"

namespace kamuro::portal_sim::test {
namespace {

class PortalCredential : public PortalFixture {};

TEST_F(PortalCredential, OnlyAPairedDevicesKeyIsAccepted)
{
    const Paired device = pairDevice();
    // This device was paired properly and its credential is kept, so revoking it is the only
    // reason for its refusal below.
    const Paired revoked = pairDevice("PC-2");
    admin("POST", "/admin/devices/" + revoked.id + "/revoke");
    // A credential reads "Device {id}.{key}", so the key is what follows the first dot. The cases
    // below put it together again with one part changed.
    const std::string key = device.authorization.substr(device.authorization.find('.') + 1);

    struct Case {
        const char* name;
        std::string authorization;
        int status;
    };
    // The wrong key loses its first character and gains a "0" at the end, so it keeps the right
    // length; the shorter one only loses the character. The other scheme carries a correct id and
    // key.
    const Case kCases[] = {
        {"the device's credential", device.authorization, 200},
        {"no credential", "", 401},
        {"an unknown device", "Device dev-99." + key, 401},
        {"a wrong key", "Device " + device.id + "." + key.substr(1) + "0", 401},
        {"a shorter key", "Device " + device.id + "." + key.substr(1), 401},
        {"another scheme", "Bearer " + device.id + "." + key, 401},
        {"a revoked device", revoked.authorization, 401},
    };
    struct Request {
        const char* path;
        std::string body;
    };
    // The job "none" need not exist: an accepted credential may lead to any answer except 401.
    const Request kRequests[] = {
        {"poll", R"({"done":[],"wait":0})"},
        {"scan", R"({"clientId":"c1","raw":"nothing","action":"done","at":"2024-01-01T00:00:00.000Z"})"},
        {"jobs/none/repeat", "{}"},
    };
    for (const Request& request : kRequests) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(request.path) + ", " + c.name);
            const Answer answer = post(std::string(kApi) + request.path, request.body, c.authorization);
            if (c.status == 401) {
                EXPECT_EQ(answer.status, 401);
                EXPECT_EQ(answer.json, Json::parse(R"({"error":"unauthorized"})"));
            } else {
                // Past the credential: the endpoint's own answer.
                EXPECT_NE(answer.status, 401) << answer.body;
            }
        }
    }
}

TEST_F(PortalCredential, ResetForgetsEveryDevice)
{
    const Paired device = pairDevice();
    // Shows that the credential worked before the reset, so the 401 after it comes from the reset.
    EXPECT_EQ(poll(device).status, 200);
    admin("POST", "/admin/reset");
    EXPECT_EQ(poll(device).status, 401);
    EXPECT_EQ(admin("GET", "/admin/devices").at("devices"), Json::array());
}

} // namespace
} // namespace kamuro::portal_sim::test
