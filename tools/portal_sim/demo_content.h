#pragma once
// What the demo gives a paired device: a workshop of folders (a label
// printer writing printer files, a PDF printer, a CNC machine), the scanning
// station, and three jobs with labels and programs of the sample order.

#include <filesystem>
#include <string>
#include <vector>

#include "tools/portal_sim/wire.h"

namespace kamuro::portal_sim {

// The workspace: "Демо-цех", part codes "{order:4}x{part:3}x{qty}", 58x40 labels.
Json demoWorkspace();

// The folders the configuration names, under `dir` (absolute).
std::vector<std::filesystem::path> demoFolders(const std::filesystem::path& dir);

// The raw workshop configuration: printers "labels" (ZPL files into
// dir/labels) and "pdf" (PDF into dir/pdf), machine "cnc" (dir/cnc), station "saw".
// A network printer of the demo workshop: ZPL at 203 dpi on 127.0.0.1.
struct DemoPrinter {
    std::string name;
    int port = 0;
};
Json demoConfig(const std::filesystem::path& dir, const std::vector<DemoPrinter>& networkPrinters = {});

// The jobs, without ids, in the order they are to be carried out: three part
// labels to "labels", one to "pdf", two CNC programs to "cnc". The labels'
// QR symbols point at `serverUrl`. Throws kamuro::Failure when the labels
// cannot be laid out.
std::vector<Json> demoJobs(const std::string& serverUrl);

} // namespace kamuro::portal_sim
