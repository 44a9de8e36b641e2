// INI settings files: "[section]" headers, "key=value" entries and ";" comments,
// held in memory as sections of key and value strings.
//
// The runtime keeps one global document for the INI commands. A changed document is
// written back when the program opens another INI file and at program end. Section
// names and keys are matched without regard to the case of ASCII letters, first
// match first. No INI operation reports an error: a file that does not open gives an
// empty document and a missing value reads as "NO_DATA".
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "core/grow_array.h"
#include "core/runtime_string.h"

namespace corvane {

struct IniEntry {
    RuntimeString key;
    RuntimeString value;
    // The whole line the entry was read from when that line was longer than a line
    // is read (1023 bytes), so its value was cut: written back in place of the entry
    // as long as the value is not changed. Empty otherwise.
    std::string line;
};

// A section's entry list has room for 512 entries from the start; only those in use
// are made, so that a file of many small sections does not build 512 per section.
template <>
struct GrowArrayBuildsOnDemand<IniEntry> : std::true_type {};

struct IniSection {
    RuntimeString name;            // may be empty
    GrowArray<IniEntry> entries;   // growth step 128, initial capacity 512
    std::string header;            // the whole header line when it was cut (as IniEntry::line)
};

struct IniFile {
    // Several sections may share a name; lookups use the first.
    GrowArray<IniSection> sections;  // 128 / 512 until the first load, then 16 / 8
    RuntimeString fileName;          // loaded from and saved to; empty = never saved
    std::uint8_t dirty = 0;          // changed since the load

    IniFile() = default;
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;
    // A changed document is written back before it goes.
    ~IniFile();

    // Empties the document and reads the file, looked up through the general resource
    // container; when the lookup finds it, `name` is replaced by the path it was
    // found under. The document keeps the name as given, so that it is saved there
    // even when the text came out of a container. A file that does not open leaves
    // the document empty.
    void Load(RuntimeString& name);
    // Empties the document and reads the file `path` as it stands: no container
    // lookup (which would delete a file extracted by an earlier one) and no name, so
    // the document is never written back.
    void LoadResolved(const char* path);
    // Writes the document when it is changed and named. Lines that were too long to be
    // read whole go back byte for byte as they were, unless the program changed their
    // value. A failed write keeps the old file and the document stays changed (the
    // text is kept pending, text_file_io.h).
    void Save();
    // The value of `key` in the first section named `section`; "NO_DATA" when either
    // is missing (later sections of the same name are not searched).
    RuntimeString Lookup(const RuntimeString& section, const RuntimeString& key) const;
    // The number of entries of the first section named `section`; 0 when there is none.
    std::int32_t EntryCount(const RuntimeString& section) const;
    // Releases every section and the name; not changed afterwards.
    void Clear();
};

// The INI commands' document, created by the runtime globals before the program's entry.
IniFile& GlobalIniFile();

// Saves the global document when it is changed, then loads it from `fileName`.
void OpenIniFile(const RuntimeString& fileName);
RuntimeString LookupIniValue(const RuntimeString& section, const RuntimeString& key);
// An empty key removes the section (the last section takes its place). Otherwise the
// section is made when missing; a missing key is added, even with an empty value; an
// existing key gets the new value, or is removed (the last entry takes its place) when
// the value is empty.
void PutIniValue(const RuntimeString& section, const RuntimeString& key, const RuntimeString& value);
// Program end: saves the global document when it is changed, then releases it.
void ShutdownIniFile();

}  // namespace corvane
