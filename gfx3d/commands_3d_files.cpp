/*
 * Passes the object-file commands to the engine, with object numbers truncated to int32 and
 * results returned as 1.0 or 0.0. Loading first resolves the name through the general resource
 * container.
 */
#include "gfx3d/commands_3d_files.h"

#include "core/convert.h"
#include "core/runtime_state.h"
#include "files/resource_container.h"
#include "gfx3d/halcyon3d.h"
#include "gfx3d/object_file_binary.h"

namespace corvane {

double SaveObjectFile(const RuntimeString& file, double object) {
    if (!runtime.engine3D) return 0.0;
    return runtime.engine3D->SaveObject(file.CStr(), TruncToInt32(object)) ? 1.0 : 0.0;
}

double LoadObjectFile(const RuntimeString& file, double object) {
    if (!runtime.engine3D) return 0.0;
    char resolved[kObjectFileNameSize];
    // Only a return of exactly 1 counts as resolved. The resolved name goes into a buffer of
    // kObjectFileNameSize bytes, whose size is passed along.
    if (ResolveResourcePath(runtime.generalContainer, file.CStr(), resolved, sizeof resolved) != 1) return 0.0;
    return runtime.engine3D->LoadObject(resolved, TruncToInt32(object)) ? 1.0 : 0.0;
}

}  // namespace corvane
