#include "files/ini_file.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "core/load_path.h"
#include "core/runtime_state.h"
#include "files/file_record.h"
#include "files/resource_container.h"
#include "files/text_file_io.h"

namespace corvane {

namespace {

char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool SameIgnoringCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        if (FoldCase(*a) != FoldCase(*b)) return false;
        if (*a == '\0') return true;
    }
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
// Where a section name or a key ends.
bool EndsName(char c) { return c == '\0' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '='; }

std::int32_t FindSection(const IniFile& ini, const RuntimeString& name) {
    for (std::int32_t i = 0; i < ini.sections.count; ++i)
        if (SameIgnoringCase(ini.sections[i].name.CStr(), name.CStr())) return i;
    return -1;
}

std::int32_t FindEntry(const IniSection& section, const RuntimeString& key) {
    for (std::int32_t i = 0; i < section.entries.count; ++i)
        if (SameIgnoringCase(section.entries[i].key.CStr(), key.CStr())) return i;
    return -1;
}

// The last element takes the place of element i.
template <typename T>
void RemoveByMovingLast(GrowArray<T>& array, std::int32_t i, void (*release)(T&)) {
    const std::int32_t last = array.count - 1;
    if (i != last) array[i] = array[last];
    release(array[last]);
    array.count = last;
}

void ReleaseSection(IniSection& s) {
    s.name = "";
    s.entries.Clear();
    s.header.clear();
}

void ReleaseEntry(IniEntry& e) {
    e.key = "";
    e.value = "";
    e.line.clear();
}

// The section collected so far joins the document only when it got an entry.
CORVANE_LOAD_PATH void EndSection(IniFile& ini, const RuntimeString& name, const std::string& header, GrowArray<IniEntry>& working) {
    if (working.count == 0) return;
    IniSection section;
    section.name = name;
    section.header = header;
    // Moved, not copied: the working entries were made by assignment, so copies would
    // be the same values with the same capacities.
    section.entries.MoveFrom(working);
    ini.sections.Append(std::move(section));
}

// False for an empty name, which keeps the current one.
CORVANE_LOAD_PATH bool ParseHeader(const char* p, RuntimeString& currentName) {
    ++p;  // the "["
    while (IsBlank(*p)) ++p;
    const char* end = p;
    while (!EndsName(*end)) ++end;
    if (end > p && end[-1] == ']') --end;
    if (end == p) return false;
    currentName = std::string(p, end).c_str();
    return true;
}

CORVANE_LOAD_PATH void ParseEntry(const char* p, const std::string& whole, GrowArray<IniEntry>& working) {
    const char* keyEnd = p;
    while (!EndsName(*keyEnd)) ++keyEnd;
    const char* q = keyEnd;
    if (*q == '\0') return;
    while (IsBlank(*q)) ++q;
    if (*q != '=') return;
    ++q;
    while (IsBlank(*q)) ++q;
    RuntimeString value(q);
    value.TrimControlTail();
    if (value.Length() == 0) return;
    IniEntry entry;
    entry.key = std::string(p, keyEnd).c_str();
    entry.value = value;
    entry.line = whole;  // empty unless the line was cut
    working.Append(std::move(entry));
}

// Room for the entries of the section whose lines start at `text`, so that a large
// section is not moved from block to block as it grows. The section ends at the
// latest where a line starts with "[", and up to there an entry takes a line of its
// own, with an "=" and a value: at least three bytes ("=x" and its line end). The room
// is never more than the text could fill. A header with blanks before its "[" is not
// seen; its section then grows as it goes, and `scanned` keeps every byte from being
// counted twice.
CORVANE_LOAD_PATH void ReserveForSection(std::string_view text, const char*& scanned, GrowArray<IniEntry>& working) {
    if (scanned != nullptr && text.data() < scanned) return;
    const std::string_view section = text.substr(0, text.find("\n["));
    scanned = section.data() + section.size();
    const std::ptrdiff_t lines = std::count(section.begin(), section.end(), '\n') + 1;
    const std::ptrdiff_t equals = std::count(section.begin(), section.end(), '=');
    const std::ptrdiff_t fits = static_cast<std::ptrdiff_t>(section.size() / 3) + 1;
    const std::ptrdiff_t entries = std::min({lines, equals, fits, std::ptrdiff_t{INT32_MAX}});
    working.ReserveStorage(static_cast<std::int32_t>(entries));
}

// `whole`: the reader holds the whole text, so each section's room can be counted.
CORVANE_LOAD_PATH void Parse(IniFile& ini, TextLineReader& reader, bool whole = true) {
    RuntimeString currentName;
    std::string currentHeader;
    GrowArray<IniEntry> working;
    working.growthStep = 32;
    working.initialCapacity = 32;
    const char* scanned = nullptr;
    const auto reserve = [&] {
        if (whole) ReserveForSection(reader.Unread(), scanned, working);
    };
    reserve();
    std::string line, wholeLine;
    while (reader.Next(line, &wholeLine)) {
        const char* p = line.c_str();
        while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
        if (*p == ';') continue;
        if (*p == '[') {
            EndSection(ini, currentName, currentHeader, working);
            if (ParseHeader(p, currentName)) currentHeader = wholeLine;
            reserve();
            continue;
        }
        ParseEntry(p, wholeLine, working);
    }
    EndSection(ini, currentName, currentHeader, working);
}

// Files up to this size are read whole before they are parsed. A larger one is read a
// chunk at a time: its document may be far smaller than the file (the rest of a line
// too long to be read is skipped), and the handheld has 64 MB.
constexpr std::uint32_t kReadWholeUpTo = 4 << 20;

// The file's lines, then the file closed.
CORVANE_LOAD_PATH void ParseFile(IniFile& ini, FileRecord& file) {
    if (file.size <= kReadWholeUpTo) {
        TextLineReader reader(ReadRemainingText(file));
        file.Close();
        Parse(ini, reader);
        return;
    }
    TextLineReader reader(file);
    Parse(ini, reader, false);
    file.Close();
}

}  // namespace

IniFile::~IniFile() { Save(); }

CORVANE_LOAD_PATH void IniFile::Clear() {
    sections.Clear();
    fileName = "";
    dirty = 0;
}

CORVANE_LOAD_PATH void IniFile::Load(RuntimeString& name) {
    Clear();
    const RuntimeString given(name);
    sections.growthStep = 16;
    sections.initialCapacity = 8;
    fileName = given;

    // What an earlier save could not put on disk is newer than the disk.
    std::string pending;
    if (given.Length() != 0 && TakePendingWriteBack(given.CStr(), pending)) {
        TextLineReader reader(std::move(pending));
        Parse(*this, reader);
        dirty = 1;
        return;
    }
    char resolved[kResolvedPathSize];
    // An ordinary file stays open from the lookup; an unpacked member is opened here.
    FileRecord file;
    if (!ResolveResourcePath(runtime.generalContainer, given.CStr(), resolved, sizeof resolved, &file)) return;
    name = resolved;
    if (file.handle == host::kNoFile && !file.OpenForReading(resolved)) return;
    ParseFile(*this, file);
}

void IniFile::LoadResolved(const char* path) {
    Clear();
    sections.growthStep = 16;
    sections.initialCapacity = 8;
    FileRecord file;
    if (path == nullptr || !file.OpenForReading(path)) return;
    ParseFile(*this, file);
}

void IniFile::Save() {
    if (dirty != 1 || fileName.Length() == 0) return;
    std::string text;
    for (std::int32_t s = 0; s < sections.count; ++s) {
        const IniSection& section = sections[s];
        if (!section.header.empty()) {
            text += section.header;
        } else {
            text += "[";
            text += section.name.CStr();
            text += "]";
        }
        text += "\r\n";
        for (std::int32_t e = 0; e < section.entries.count; ++e) {
            const IniEntry& entry = section.entries[e];
            if (!entry.line.empty()) {
                text += entry.line;
            } else {
                text += entry.key.CStr();
                text += "=";
                text += entry.value.CStr();
            }
            text += "\r\n";
        }
    }
    if (WriteBackTextFile(fileName.CStr(), text)) dirty = 0;
}

RuntimeString IniFile::Lookup(const RuntimeString& section, const RuntimeString& key) const {
    const std::int32_t s = FindSection(*this, section);
    if (s < 0) return RuntimeString("NO_DATA");
    const std::int32_t e = FindEntry(sections[s], key);
    if (e < 0) return RuntimeString("NO_DATA");
    return sections[s].entries[e].value;
}

std::int32_t IniFile::EntryCount(const RuntimeString& section) const {
    const std::int32_t s = FindSection(*this, section);
    return s < 0 ? 0 : sections[s].entries.count;
}

IniFile& GlobalIniFile() {
    static IniFile document;
    return document;
}

RuntimeString LookupIniValue(const RuntimeString& section, const RuntimeString& key) {
    return GlobalIniFile().Lookup(section, key);
}

void PutIniValue(const RuntimeString& section, const RuntimeString& key, const RuntimeString& value) {
    IniFile& ini = GlobalIniFile();
    std::int32_t s = FindSection(ini, section);
    if (key.Length() == 0) {
        if (s < 0) return;
        RemoveByMovingLast(ini.sections, s, &ReleaseSection);
        ini.dirty = 1;
        return;
    }
    if (s < 0) {
        IniSection added;
        added.name = section;
        ini.sections.Append(added);
        s = ini.sections.count - 1;
    }
    IniSection& target = ini.sections[s];
    const std::int32_t e = FindEntry(target, key);
    ini.dirty = 1;
    if (e < 0) {
        IniEntry entry;
        entry.key = key;
        entry.value = value;
        target.entries.Append(entry);
    } else if (value.Length() != 0) {
        target.entries[e].value = value;
        target.entries[e].line.clear();  // the line it was read from is no longer its text
    } else {
        RemoveByMovingLast(target.entries, e, &ReleaseEntry);
    }
}

}  // namespace corvane
