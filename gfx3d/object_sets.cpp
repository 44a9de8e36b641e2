#include "gfx3d/object_sets.h"

#include <cstring>
#include <string>

#include "core/convert.h"
#include "core/runtime_state.h"
#include "core/string_operators.h"
#include "files/ini_file.h"
#include "files/resource_container.h"
#include "gfx2d/bmp_reader.h"
#include "gfx2d/png_file.h"
#include "gfx3d/object_file_binary.h"

namespace corvane {

namespace {

// The description's folder, up to and including its last "/" or "\", "\" read as "/".
std::string Folder(const char* fileName) {
    std::string folder = fileName;
    const std::size_t slash = folder.find_last_of("/\\");
    folder.erase(slash == std::string::npos ? 0 : slash + 1);
    for (char& c : folder)
        if (c == '\\') c = '/';
    return folder;
}

// The file that entry `key` of `section` names, resolved through the general
// container into `resolved`; false when the key is missing, the name does not fit
// the buffer (it is never cut into another file's name) or nothing is found.
bool ResolveMember(const IniFile& ini, const std::string& folder, const char* section, const RuntimeString& key,
                   char (&resolved)[kObjectFileNameSize]) {
    const RuntimeString value = ini.Lookup(section, key);
    if (std::strcmp(value.CStr(), "NO_DATA") == 0) return false;
    std::string path = folder + value.CStr();
    for (char& c : path)
        if (c == '\\') c = '/';
    if (path.size() >= kObjectFileNameSize) return false;
    return ResolveResourcePath(runtime.generalContainer, path.c_str(), resolved, sizeof resolved) == 1;
}

// "count" of the section: below 0 is none, and no more than the section has entries
// (each member needs its own), so a huge count reserves nothing.
std::int32_t MemberCount(const IniFile& ini, const char* section) {
    const std::int32_t n = TruncToInt32(StringToNumber(ini.Lookup(section, "count")));
    if (n <= 0) return 0;
    const std::int32_t entries = ini.EntryCount(section);
    return n < entries ? n : entries;
}

// Counted from 1 in the file and from 0 in the slot; a number past the table, or any
// number when there is no table, selects no texture.
std::int32_t TextureNumber(const IniFile& ini, std::int32_t object, const char* suffix, std::int32_t textures) {
    RuntimeString key(object);
    key += suffix;
    std::int32_t t = TruncToInt32(StringToNumber(ini.Lookup("objects", key)));
    if (t > 0) --t;
    if (t >= textures) t = -1;
    return t;
}

std::uint32_t LoadSetTexture(const char* path, std::uint32_t colourKey) {
    RgbaImage picture;
    const auto key = static_cast<std::int32_t>(colourKey);
    if (!LoadBmpImage(picture, path, key) && !LoadPngImage(picture, path, key)) return 0;
    return UploadSetTexture(picture);
}

}  // namespace

bool LoadObjectSet(const char* fileName, ObjectSlot& slot, std::uint32_t colourKey) {
    // Whatever the slot held goes first, so that only names made here are ever freed.
    slot.surfaces.Free();
    if (slot.setTextures.count > 0) ReleaseTextureNames(slot.setTextures.data, slot.setTextures.count);
    slot.setTextures.count = 0;
    slot.built = 1;
    slot.objectSet = 1;

    IniFile ini;
    ini.LoadResolved(fileName);
    const std::string folder = Folder(fileName != nullptr ? fileName : "");

    const std::int32_t textures = MemberCount(ini, "textures");
    if (textures > 0) {
        slot.setTextures.Reserve(textures);
        for (std::int32_t i = 0; i < textures; ++i) slot.setTextures.data[i] = 0;
        slot.setTextures.count = textures;
    }
    for (std::int32_t i = 1; i <= textures; ++i) {
        char resolved[kObjectFileNameSize];
        if (ResolveMember(ini, folder, "textures", RuntimeString(i), resolved))
            slot.setTextures[i - 1] = LoadSetTexture(resolved, colourKey);
    }

    // The members together may take what one object may.
    LoadAllowance allowance;
    const std::int32_t objects = MemberCount(ini, "objects");
    if (objects > 0) {
        slot.surfaces.Reserve(objects);
        slot.surfaces.count = objects;
    }
    for (std::int32_t j = 1; j <= objects; ++j) {
        MeshObjectX& surface = slot.surfaces[j - 1];
        char resolved[kObjectFileNameSize];
        if (ResolveMember(ini, folder, "objects", RuntimeString(j), resolved))
            ReadDddFile(surface, resolved, false, allowance);
        surface.textureA = TextureNumber(ini, j, "ta", textures);
        surface.textureB = TextureNumber(ini, j, "tb", textures);
        surface.Compile();
        surface.ComputeBounds();
    }
    return true;
}

}  // namespace corvane
