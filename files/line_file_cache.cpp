#include "files/line_file_cache.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "core/convert.h"
#include "core/runtime_error.h"
#include "core/runtime_state.h"
#include "core/string_operators.h"
#include "files/file_record.h"
#include "files/resource_container.h"
#include "files/text_file_io.h"

namespace corvane {

LineFileCache lineFileCache;

namespace {

void StoreSlot(char* slot, const char* text) {
    const std::size_t n = std::min<std::size_t>(std::strlen(text), LineFileCache::kSlotSize - 1);
    std::memcpy(slot, text, n);
    slot[n] = '\0';
}

// What the slots cannot hold of the cached file, so that a write-back never shortens
// what the program did not touch: lines cut when loaded (by slot, until the program
// stores into that slot) and the lines after the last slot.
struct UncutText {
    std::map<std::int32_t, std::string> longLines;
    std::string tail;  // each line with its CR LF
};

// Never destroyed: write-backs may run while static objects end.
UncutText& Uncut() {
    static UncutText* uncut = new UncutText;
    return *uncut;
}

void ReadLines(LineFileCache& cache, TextLineReader& reader) {
    UncutText& uncut = Uncut();
    std::string line, whole;
    std::int32_t slot = 0;
    for (; slot < LineFileCache::kLineCount && reader.Next(line, &whole); ++slot) {
        StoreSlot(cache.lines[slot], line.c_str());
        // The slot keeps kSlotSize - 1 bytes, and a zero byte ends it early.
        const std::string& full = whole.empty() ? line : whole;
        if (full.size() != std::strlen(cache.lines[slot])) uncut.longLines[slot] = full;
        cache.highestLineIndex = slot;
    }
    if (slot < LineFileCache::kLineCount) return;
    while (reader.Next(line, &whole)) uncut.tail += (whole.empty() ? line : whole) + "\r\n";
}

// Loads the named file into the emptied cache; false when it cannot be had.
bool Load(LineFileCache& cache, const char* name) {
    // What an earlier write-back could not put on disk is newer than the disk.
    std::string pending;
    if (TakePendingWriteBack(name, pending)) {
        TextLineReader reader(std::move(pending));
        ReadLines(cache, reader);
        cache.dirty = 1;
        return true;
    }
    char resolved[kResolvedPathSize];
    if (!ResolveResourcePath(runtime.generalContainer, name, resolved, sizeof resolved)) return false;
    FileRecord file;
    if (!file.OpenForReading(resolved)) return false;
    TextLineReader reader(file);
    ReadLines(cache, reader);
    file.Close();
    return true;
}

bool IndexAbove255(std::uint32_t index) { return index > 255u; }

}  // namespace

double LineFileCache::Select(const char* name) {
    if (name != nullptr && std::strcmp(name, fileName) == 0) return 0.0;

    if (fileName[0] != '\0' && dirty != 0) {
        const UncutText& uncut = Uncut();
        std::string text;
        for (std::int32_t i = 0; i <= highestLineIndex; ++i) {
            const auto kept = uncut.longLines.find(i);
            if (kept != uncut.longLines.end())
                text += kept->second;
            else
                text += lines[i];
            text += "\r\n";
        }
        text += uncut.tail;
        // A failed write keeps the old file; the text stays pending (see text_file_io.h).
        WriteBackTextFile(fileName, text);
    }

    for (auto& slot : lines) slot[0] = '\0';
    Uncut().longLines.clear();
    Uncut().tail.clear();
    dirty = 0;
    fileName[0] = '\0';
    highestLineIndex = 0;
    if (name == nullptr) return 0.0;

    const std::size_t length = std::strlen(name);
    if (length >= sizeof fileName) {
        // A shortened name would be written back to another file: not cached at all.
        SetRuntimeError(RuntimeError::FileAccess);
        return 3.0;
    }
    std::memcpy(fileName, name, length + 1);
    if (!Load(*this, name)) {
        SetRuntimeError(RuntimeError::FileAccess);
        return 3.0;
    }
    return 0.0;
}

double ReadLineFileText(const RuntimeString& fileName, std::int32_t index, RuntimeString& text) {
    const auto n = static_cast<std::uint32_t>(index);
    if (IndexAbove255(n)) {
        text = "NO_DATA";
        return SetRuntimeError(RuntimeError::BadArgument);
    }
    const double selected = lineFileCache.Select(fileName.CStr());
    if (selected != 0.0) {
        text = "NO_FILE";
        return selected;
    }
    text = lineFileCache.lines[n];
    text.TrimControlTail();
    if (text.Length() == 0) text = "NO_DATA";
    return 0.0;
}

double ReadLineFileNumber(const RuntimeString& fileName, double index, double& number) {
    RuntimeString text;
    const double result = ReadLineFileText(fileName, TruncToInt32(index), text);
    number = StringToNumber(text);
    return result;
}

double StoreLineFileText(const RuntimeString& fileName, std::int32_t index, const RuntimeString& text) {
    const auto n = static_cast<std::uint32_t>(index);
    if (IndexAbove255(n)) return SetRuntimeError(RuntimeError::BadArgument);
    lineFileCache.Select(fileName.CStr());
    // Only a name too long to cache leaves another file (or none) in the cache.
    if (std::strcmp(lineFileCache.fileName, fileName.CStr()) != 0) return 0.0;
    StoreSlot(lineFileCache.lines[n], text.CStr());
    Uncut().longLines.erase(static_cast<std::int32_t>(n));  // the program's own text now
    if (static_cast<std::int32_t>(n) > lineFileCache.highestLineIndex)
        lineFileCache.highestLineIndex = static_cast<std::int32_t>(n);
    lineFileCache.dirty = 1;
    return 0.0;
}

void WriteLineFileText(const RuntimeString& fileName, double index, const RuntimeString& text) {
    StoreLineFileText(fileName, TruncToInt32(index), text);
}

void WriteLineFileNumber(const RuntimeString& fileName, double index, double number) {
    WriteLineFileText(fileName, index, RuntimeString(number));
}

}  // namespace corvane
