// CALLBYNAME: a program calls one of its own subroutines whose name it holds as text.
// The compiled program supplies a table pairing each such subroutine with its name;
// the runtime searches it and calls the subroutine it finds.
#pragma once

#include "core/runtime_string.h"

namespace corvane {

struct CallByNameEntry {
    void (*function)();  // takes no arguments; a result it has is not used
    const char* name;    // the subroutine's name as the program calls it
};

// Makes `table` the program's call-by-name table; it ends with an entry whose function
// and name are both null and must outlive its use. Null stands for a table that holds
// only the end entry, which is what a program without such subroutines has.
void SetCallByNameTable(const CallByNameEntry* table);

// Calls the first subroutine whose name equals `name` byte for byte and answers 1.0.
// Answers 0.0 when none has that name, after telling an attached debugger.
double CALLBYNAME(const RuntimeString& name);

}  // namespace corvane
