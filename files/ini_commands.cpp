// The INI commands that touch the file system: switching to another INI file and
// the save at process exit.
#include "core/runtime_string.h"
#include "files/ini_file.h"
#include "platform/host_system.h"

namespace corvane {

void OpenIniFile(const RuntimeString& fileName) {
    IniFile& ini = GlobalIniFile();
    if (ini.dirty != 0) {
        ini.Save();
        host::FlushFileSystem();
    }
    RuntimeString name(fileName);
    ini.Load(name);
}

void ShutdownIniFile() {
    IniFile& ini = GlobalIniFile();
    ini.Save();
    ini.Clear();
}

}  // namespace corvane
