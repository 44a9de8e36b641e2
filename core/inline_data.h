// Inline data: constant lists of values compiled into the program. A restore picks a
// list and starts it again; each read takes the next value of the current list.
#pragma once

#include <cstdint>

#include "core/runtime_string.h"

namespace corvane {

struct DataItem {
    double number = 0;            // the value of a number item
    const char* text = nullptr;   // the text of a text item; null for a number item
};

struct DataList {
    const DataItem* items = nullptr;
    std::int32_t count = 0;
    std::int32_t readPosition = 0;  // index of the next item to read
};

// Sets the list's read position to 0 and makes it the current list.
void RestoreData(DataList& list);
// The next item as a number (a text item reads as atof of its text); RuntimeError 20
// when there is no current list or it is used up.
void ReadDataNumber(double& value);
// The next item as a string (a number item in the number text form); RuntimeError 20
// when there is no current list or it is used up.
void ReadDataString(RuntimeString& value);

}  // namespace corvane
