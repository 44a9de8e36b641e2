/*
 * Reads constant data items through one shared pointer to the current list. RestoreData rewinds a
 * list and makes it current, and both readers take items in order through NextDataItem, which
 * raises NoMoreData before any restore or past the end.
 */
#include "core/inline_data.h"

#include <cstdlib>

#include "core/runtime_error.h"

namespace corvane {

namespace {

// Null until the first restore; reading never moves on to another list.
DataList* currentDataList = nullptr;

const DataItem& NextDataItem() {
    DataList* list = currentDataList;
    if (list == nullptr || list->readPosition < 0 || list->readPosition >= list->count)
        RaiseRuntimeError(RuntimeError::NoMoreData);
    // The position advances only after the bounds check passes, so it never goes past count.
    return list->items[list->readPosition++];
}

}  // namespace

void RestoreData(DataList& list) {
    list.readPosition = 0;
    currentDataList = &list;
}

void ReadDataNumber(double& value) {
    const DataItem& item = NextDataItem();
    value = item.text != nullptr ? std::atof(item.text) : item.number;
}

void ReadDataString(RuntimeString& value) {
    const DataItem& item = NextDataItem();
    if (item.text != nullptr)
        value = item.text;
    else
        value = item.number;
}

}  // namespace corvane
