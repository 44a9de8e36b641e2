/*
 * Keeps the program's table of named subroutines, which is empty until SetCallByNameTable installs
 * one. CALLBYNAME scans the table in order for an exact name match, calls the subroutine it finds,
 * and sends a failure line to the debug output when no entry matches.
 */
#include "files/call_by_name.h"

#include <cstring>

#include "core/runtime_error.h"

namespace corvane {

namespace {

constexpr CallByNameEntry kEmptyTable[] = {{nullptr, nullptr}};

const CallByNameEntry* callByNameTable = kEmptyTable;

}  // namespace

void SetCallByNameTable(const CallByNameEntry* table) { callByNameTable = table ? table : kEmptyTable; }

double CALLBYNAME(const RuntimeString& name) {
    // The scan stops only at the entry whose fields are both null. An entry with just one null
    // field is passed over.
    for (const CallByNameEntry* e = callByNameTable; e->function != nullptr || e->name != nullptr; ++e) {
        if (e->function != nullptr && e->name != nullptr && std::strcmp(e->name, name.CStr()) == 0) {
            e->function();
            return 1.0;
        }
    }
    RuntimeString text("CALLBYNAME \"");
    text += name;
    text += "\" *** failed ***\n";
    DebugOutput(text);
    return 0.0;
}

}  // namespace corvane
