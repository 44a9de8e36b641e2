// The desktop bodies of the INI commands that touch the file system: switching to
// another INI file and the save at process exit.
#include "core/runtime_string.h"
#include "files/ini_file.h"

namespace corvane {

void OpenIniFile(const RuntimeString& fileName) {
    IniFile& ini = GlobalIniFile();
    if (ini.dirty != 0) ini.Save();
    RuntimeString name(fileName);
    ini.Load(name);
}

void ShutdownIniFile() {
    IniFile& ini = GlobalIniFile();
    ini.Save();
    ini.Clear();
}

}  // namespace corvane
