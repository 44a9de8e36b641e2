#include "core/text_split.h"

#include <cstring>
#include <string>
#include <memory>
#include <utility>

#include "core/grow_array.h"

namespace corvane {

double SplitString(RuntimeString text, RuntimeArray<RuntimeString>& result,
                   RuntimeString delimiters) {
    result.Dimension(0, 0, 0, 0);

    bool isDelimiter[256] = {};
    for (const char* d = delimiters.CStr(); *d != '\0'; ++d)
        isDelimiter[static_cast<unsigned char>(*d)] = true;

    GrowArray<RuntimeString> pieces;
    const char* p = text.CStr();
    while (*p != '\0') {
        if (isDelimiter[static_cast<unsigned char>(*p)]) {
            ++p;
            continue;
        }
        const char* start = p;
        while (*p != '\0' && !isDelimiter[static_cast<unsigned char>(*p)]) ++p;
        const std::string bytes(start, p);
        pieces.Append(RuntimeString(bytes.c_str()));
    }

    result.Dimension(pieces.count, 0, 0, 0);
    for (std::int32_t i = 0; i < pieces.count; ++i) {
        RuntimeString& element = result.At(i);
        if (element.Capacity() == 0) {
            // A fresh element assigned a piece would get the piece's own capacity (each
            // piece was made at its length), so it takes the piece over instead.
            std::destroy_at(&element);
            std::construct_at(&element, std::move(pieces[i]));
        } else {
            element = pieces[i];
        }
    }
    return pieces.count;
}

}  // namespace corvane
