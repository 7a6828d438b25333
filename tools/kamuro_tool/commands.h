#pragma once
// One function per kamuro-tool command; each returns the exit code or throws
// Failure.

#include <string>
#include <vector>

namespace kamuro::tool {

int rasterCommand(const std::vector<std::string>& args);
int code128Command(const std::vector<std::string>& args);
int measureCommand(const std::vector<std::string>& args);
int testLabelCommand(const std::vector<std::string>& args);
int printCommand(const std::vector<std::string>& args);
int pdfCommand(const std::vector<std::string>& args);
int previewCommand(const std::vector<std::string>& args);
int hostCommand(const std::vector<std::string>& args);
int statusCommand(const std::vector<std::string>& args);

} // namespace kamuro::tool
