#include "files/file_requester.h"

#include <string>
#include <vector>

#include "core/runtime_state.h"
#include "gfx2d/opengl_halcyon.h"
#include "platform/desktop/host/host_dialog.h"
#include "platform/desktop/host/host_system.h"

namespace corvane {

namespace {

// The filter buffer holds 1024 bytes: the text and two zero bytes.
constexpr std::size_t kFilterTextMax = 1022;

// "|" ends each text; the list ends at the first empty one, where the dialog would
// meet two zero bytes in a row.
std::vector<host::FileFilter> FilterPairs(const RuntimeString& filter) {
    std::string text = filter.CStr();
    if (text.size() > kFilterTextMax) text.resize(kFilterTextMax);
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        const std::string::size_type bar = text.find('|', start);
        parts.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    std::vector<host::FileFilter> pairs;
    for (std::size_t i = 0; i < parts.size() && !parts[i].empty(); i += 2) {
        host::FileFilter pair;
        pair.description = parts[i];
        if (i + 1 < parts.size()) pair.patterns = parts[i + 1];
        pairs.push_back(pair);
        if (pair.patterns.empty()) break;
    }
    return pairs;
}

}  // namespace

RuntimeString ShowFileRequester(double openFlag, const RuntimeString& filter) {
    const std::vector<host::FileFilter> filters = FilterPairs(filter);
    const std::string savedDirectory = host::GetCurrentDirectory();
    if (runtime.renderer) runtime.renderer->HideWindow();

    std::string chosen = host::ShowFileDialog(openFlag != 0.0, filters, savedDirectory);

    // Whatever the dialog did to it.
    if (!savedDirectory.empty()) host::SetCurrentDirectory(savedDirectory);
    if (runtime.renderer) {
        if (runtime.fullScreenMode != 0)
            runtime.renderer->SetFullScreenMode();
        else
            runtime.renderer->SetWindowedMode();
    }
    if (chosen.empty()) return RuntimeString("NO_FILE");
    for (char& c : chosen)
        if (c == '\\') c = '/';
    return RuntimeString(chosen.c_str());
}

}  // namespace corvane
