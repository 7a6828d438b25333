// The update server's side of the portal: the manifest and the installers,
// read from a folder at each request so a test can change them between runs.

#include <fstream>
#include <iterator>

#include "tools/portal_sim/routes.h"

namespace kamuro::portal_sim {

namespace {

// Only a plain name of a file directly in the folder: no path, no hidden file.
bool isServableName(const std::string& name)
{
    return !name.empty() && name.front() != '.' && name.find_first_of("/\\") == std::string::npos;
}

std::string contentTypeOf(const std::string& name)
{
    const bool json = name.size() >= 5 && name.compare(name.size() - 5, 5, ".json") == 0;
    return json ? "application/json" : "application/octet-stream";
}

} // namespace

void addUpdateRoutes(httplib::Server& server, const std::string& base, const std::filesystem::path& folder)
{
    server.Get(regexEscape(base) + "download/cex/([^/]+)", [folder](const httplib::Request& request,
                                                                    httplib::Response& response) {
        const std::string name = request.matches[1];
        const std::filesystem::path file = folder / name;
        std::error_code error;
        std::ifstream in(file, std::ios::binary);
        if (!isServableName(name) || !std::filesystem::is_regular_file(file, error) || !in) {
            response.status = 404;
            response.set_content(R"({"error":"not_found"})", "application/json");
            return;
        }
        response.set_content(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
                             contentTypeOf(name));
    });
}

} // namespace kamuro::portal_sim
