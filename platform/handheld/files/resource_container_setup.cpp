// The runtime's two container records, kept apart from the reader so that the
// reader needs nothing of the runtime's global state.
#include <cstring>

#include "core/runtime_state.h"
#include "files/resource_container.h"
#include "platform/host_file.h"

namespace corvane {

namespace {

void SetContainer(ResourceContainer* container, const RuntimeString& file) {
    if (!container) return;
    container->enabled = 1;
    container->ForgetExtraction();
    // A path the record cannot hold whole would name another file: no container.
    const char* text = file.CStr();
    const std::size_t length = std::strlen(text);
    if (length >= sizeof container->containerPath) {
        container->containerPath[0] = '\0';
        return;
    }
    std::memcpy(container->containerPath, text, length + 1);
}

}  // namespace

void SetResourceContainers(const RuntimeString& generalFile, const RuntimeString& movieFile) {
    SetContainer(runtime.generalContainer, generalFile);
    SetContainer(runtime.movieContainer, movieFile);
}

}  // namespace corvane
