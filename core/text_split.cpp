#include "core/text_split.h"

#include <cstring>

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
        const auto n = static_cast<std::uint32_t>(p - start);
        RuntimeString piece;
        char* out = piece.GetBuffer(n);
        std::memcpy(out, start, n);
        out[n] = '\0';
        piece.RecountLength();
        pieces.Append(piece);
    }

    result.Dimension(pieces.count, 0, 0, 0);
    for (std::int32_t i = 0; i < pieces.count; ++i) result.At(i) = pieces[i];
    return pieces.count;
}

}  // namespace corvane
