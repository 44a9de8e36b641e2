// The handheld bodies of the INI commands that touch the file system: a saved
// file is flushed to the memory card at once.
#include "core/runtime_string.h"
#include "files/ini_file.h"
#include "platform/handheld/console/console_seam.h"

namespace corvane {

void OpenIniFile(const RuntimeString& fileName) {
    IniFile& ini = GlobalIniFile();
    if (ini.dirty != 0) {
        ini.Save();
        console::RunShell("sync");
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
