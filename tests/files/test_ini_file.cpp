#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "core/runtime_state.h"
#include "core/runtime_string.h"
#include "files/ini_file.h"
#include "files/resource_container.h"
#include "files/text_file_io.h"
#include "tests/support/files_test_support.h"
#include "tests/support/test_support.h"

using namespace corvane;
using files_test::BuildContainer;
using files_test::Member;
using files_test::PackLzo1;
using glintmaze_test::FileExists;
using glintmaze_test::ReadFile;
using glintmaze_test::TempDir;
using glintmaze_test::WriteFile;

namespace {

class IniFiles : public testing::Test {
protected:
    void TearDown() override {
        GlobalIniFile().Clear();
        RetryPendingWriteBacks();
    }
    static std::string Path(const std::string& name) { return TempDir() + name; }
    static RuntimeString Name(const std::string& name) { return RuntimeString(Path(name).c_str()); }

    // "[name]" then "key=value" for every section, as the document holds it.
    static std::string Dump(const IniFile& ini) {
        std::string out;
        for (std::int32_t s = 0; s < ini.sections.count; ++s) {
            out += "[" + std::string(ini.sections[s].name.CStr()) + "]";
            for (std::int32_t e = 0; e < ini.sections[s].entries.count; ++e)
                out += " " + std::string(ini.sections[s].entries[e].key.CStr()) + "=" +
                       ini.sections[s].entries[e].value.CStr() + ";";
            out += "\n";
        }
        return out;
    }

    static std::string Get(const char* section, const char* key) { return LookupIniValue(section, key).CStr(); }
};

}  // namespace

TEST_F(IniFiles, ParsesHeadersEntriesAndCommentsAsWindowsProgramsWroteThem) {
    WriteFile(Path("parse.ini"),
              "top=level\n"
              "; a comment\n"
              "  \t; an indented comment\n"
              "[Player Data]\r\n"
              "key = value\n"
              "other=value2\n"
              "spaced value\n"
              "empty=\n"
              "blanks=two  \n"
              "tabbed=one\t\n"
              "accent=caf\xE9\n"
              "=nokey\n"
              "  indented\t=  x = y\n"
              "[Game] ;comment\n"
              "a=1\n"
              "[Game];x\n"
              "b=2\n"
              "[ Spaced ]\n"
              "c=3\n"
              "[]\n"
              "d=4\n");
    IniFile ini;
    RuntimeString name = Name("parse.ini");
    ini.Load(name);
    EXPECT_EQ(Dump(ini),
              "[] top=level;\n"
              "[Player] key=value; other=value2; blanks=two  ; tabbed=one; accent=caf\xE9; =nokey; indented=x = y;\n"
              "[Game] a=1;\n"
              "[Game];x] b=2;\n"
              "[Spaced] c=3;\n"
              // An empty header name keeps the current one, in a section of its own.
              "[Spaced] d=4;\n");
    EXPECT_EQ(ini.dirty, 0);
    EXPECT_STREQ(ini.fileName.CStr(), name.CStr());
    EXPECT_EQ(ini.sections.growthStep, 16);
    EXPECT_EQ(ini.sections.initialCapacity, 8);
}

TEST_F(IniFiles, SectionsWithoutEntriesAreDroppedAndRepeatedNamesStayApart) {
    WriteFile(Path("sections.ini"), "[Empty]\n; nothing\n[Game]\nlevel=3\n[game]\nlevel=9\nextra=1\n[Tail]\n");
    OpenIniFile(Name("sections.ini"));
    EXPECT_EQ(Dump(GlobalIniFile()), "[Game] level=3;\n[game] level=9; extra=1;\n");
    // Letters match regardless of case; only the first section of a name is searched.
    EXPECT_EQ(Get("GAME", "LEVEL"), "3");
    EXPECT_EQ(Get("game", "extra"), "NO_DATA");
    EXPECT_EQ(Get("Empty", "x"), "NO_DATA");
    EXPECT_EQ(Get("Missing", "level"), "NO_DATA");
}

TEST_F(IniFiles, ChangesAreWrittenWithCrLfWhenAnotherFileIsOpened) {
    WriteFile(Path("settings.ini"), "[Video]\nwidth=320\nheight=240\n[Sound]\nvolume=80\n");
    OpenIniFile(Name("settings.ini"));
    PutIniValue("VIDEO", "Width", "640");                // the stored key keeps its letter case
    PutIniValue("sound", "muted", "1");                  // a new key
    PutIniValue("Keys", "fire", "space");                // a new section
    EXPECT_EQ(GlobalIniFile().dirty, 1);
    EXPECT_EQ(ReadFile(Path("settings.ini")), "[Video]\nwidth=320\nheight=240\n[Sound]\nvolume=80\n");

    OpenIniFile(Name("other.ini"));
    EXPECT_EQ(ReadFile(Path("settings.ini")),
              "[Video]\r\nwidth=640\r\nheight=240\r\n[Sound]\r\nvolume=80\r\nmuted=1\r\n[Keys]\r\nfire=space\r\n");
    // The missing file gave an empty, clean document.
    EXPECT_EQ(GlobalIniFile().sections.count, 0);
    EXPECT_EQ(GlobalIniFile().dirty, 0);

    OpenIniFile(Name("settings.ini"));
    EXPECT_EQ(Get("video", "width"), "640");
    EXPECT_EQ(Get("keys", "FIRE"), "space");
}

TEST_F(IniFiles, EmptyValuesAndEmptyKeysRemoveWhatTheyName) {
    WriteFile(Path("remove.ini"), "[A]\nk1=1\nk2=2\nk3=3\n[B]\nx=1\n[C]\ny=2\n");
    OpenIniFile(Name("remove.ini"));
    PutIniValue("a", "K1", "");       // removed; the last entry takes its place
    PutIniValue("a", "fresh", "");    // a missing key is added even with an empty value
    PutIniValue("b", "", "");         // the section goes; the last section takes its place
    PutIniValue("nothere", "", "");   // nothing
    EXPECT_EQ(Dump(GlobalIniFile()), "[A] k3=3; k2=2; fresh=;\n[C] y=2;\n");
    OpenIniFile(Name("elsewhere.ini"));
    EXPECT_EQ(ReadFile(Path("remove.ini")), "[A]\r\nk3=3\r\nk2=2\r\nfresh=\r\n[C]\r\ny=2\r\n");
    // Read again, "fresh=" is ignored.
    OpenIniFile(Name("remove.ini"));
    EXPECT_EQ(Dump(GlobalIniFile()), "[A] k3=3; k2=2;\n[C] y=2;\n");
}

TEST_F(IniFiles, RemovingASectionIsAChangeThatIsSaved) {
    WriteFile(Path("drop.ini"), "[Only]\nk=v\n");
    OpenIniFile(Name("drop.ini"));
    PutIniValue("only", "", "");
    EXPECT_EQ(GlobalIniFile().dirty, 1);
    OpenIniFile(Name("next.ini"));
    EXPECT_EQ(ReadFile(Path("drop.ini")), "");
}

TEST_F(IniFiles, AnUnnamedDocumentIsNeverSaved) {
    IniFile& ini = GlobalIniFile();
    ASSERT_EQ(ini.fileName.Length(), 0u);
    PutIniValue("s", "k", "v");
    EXPECT_EQ(Get("S", "K"), "v");
    OpenIniFile(Name("after.ini"));
    EXPECT_FALSE(FileExists(Path("after.ini")));
    EXPECT_EQ(Get("s", "k"), "NO_DATA");
}

TEST_F(IniFiles, AFileFromTheGeneralContainerIsSavedUnderTheProgramsName) {
    WriteFile(Path("data.sbx"), BuildContainer({Member{"config.ini", PackLzo1("[Game]\r\nlevel=4\r\n")}}, false));
    auto container = std::make_unique<ResourceContainer>();
    runtime.generalContainer = container.get();
    SetResourceContainers(Path("data.sbx").c_str(), "");

    // The loader hands the caller the path the text came from.
    IniFile own;
    RuntimeString name = Name("config.ini");
    own.Load(name);
    EXPECT_STREQ(name.CStr(), container->extractedPath);
    EXPECT_EQ(std::string(own.Lookup("game", "level").CStr()), "4");

    OpenIniFile(Name("config.ini"));
    EXPECT_EQ(Get("game", "level"), "4");
    PutIniValue("game", "level", "5");
    ShutdownIniFile();
    EXPECT_EQ(ReadFile(Path("config.ini")), "[Game]\r\nlevel=5\r\n");
    runtime.generalContainer = nullptr;
}

TEST_F(IniFiles, ASaveThatFailsKeepsTheChangesPending) {
    const std::string folder = Path("later");
    const RuntimeString name((folder + "/game.ini").c_str());
    OpenIniFile(name);
    PutIniValue("Game", "level", "7");
    OpenIniFile(Name("other.ini"));  // the folder is missing: the save fails
    EXPECT_EQ(PendingWriteBackCount(), 1u);
    EXPECT_EQ(Get("game", "level"), "NO_DATA");

    // Opened again, the document is what the program wrote, still to be saved.
    OpenIniFile(name);
    EXPECT_EQ(Get("game", "level"), "7");
    EXPECT_EQ(GlobalIniFile().dirty, 1);
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    OpenIniFile(Name("other.ini"));
    EXPECT_EQ(PendingWriteBackCount(), 0u);
    EXPECT_EQ(ReadFile(folder + "/game.ini"), "[Game]\r\nlevel=7\r\n");
}

TEST_F(IniFiles, LongLinesAreWrittenBackAsTheyWereAndTheChangesAreSaved) {
    const std::string longValue(2000, 'x');
    const std::string longHeader = "[" + std::string(1500, 'S') + "]";
    const std::string changed = "changed=" + std::string(1100, 'c');
    const std::string removed = "removed=" + std::string(1100, 'r');
    const std::string oneOver = "over=" + std::string(1019, 'o');  // one byte more than is kept
    WriteFile(Path("cut.ini"), "[s]\r\nlong=" + longValue + "\nk=v\r\n" + changed + "\r\n" + removed + "\r\n" +
                                   longHeader + "\r\na=1\r\n" + oneOver + "\n");
    OpenIniFile(Name("cut.ini"));
    // Read, the long lines are cut as every line read is.
    EXPECT_EQ(Get("s", "long"), std::string(1018, 'x'));
    EXPECT_EQ(Get(std::string(1022, 'S').c_str(), "a"), "1");
    PutIniValue("s", "k", "w");
    PutIniValue("s", "changed", "short");
    PutIniValue("s", "removed", "");
    PutIniValue("new", "n", "1");
    OpenIniFile(Name("other.ini"));
    // The long lines the program did not change go back byte for byte; its changes are saved.
    const std::string saved = "[s]\r\nlong=" + longValue + "\r\nk=w\r\nchanged=short\r\n" + longHeader +
                              "\r\na=1\r\n" + oneOver + "\r\n[new]\r\nn=1\r\n";
    EXPECT_EQ(ReadFile(Path("cut.ini")), saved);
    EXPECT_EQ(PendingWriteBackCount(), 0u);
    // Loaded and saved again, nothing changes.
    OpenIniFile(Name("cut.ini"));
    PutIniValue("new", "n", "2");
    OpenIniFile(Name("other.ini"));
    EXPECT_EQ(ReadFile(Path("cut.ini")), "[s]\r\nlong=" + longValue + "\r\nk=w\r\nchanged=short\r\n" + longHeader +
                                             "\r\na=1\r\n" + oneOver + "\r\n[new]\r\nn=2\r\n");
}

TEST_F(IniFiles, AChangedDocumentOfItsOwnIsSavedWhenItGoes) {
    {
        IniFile ini;
        EXPECT_EQ(ini.sections.growthStep, 128);
        EXPECT_EQ(ini.sections.initialCapacity, 512);
        RuntimeString name = Name("own.ini");
        ini.Load(name);
        ini.sections.Append(IniSection{});
        ini.sections[0].name = "S";
        ini.sections[0].entries.Append(IniEntry{"k", "v", {}});
        ini.dirty = 1;
    }
    EXPECT_EQ(ReadFile(Path("own.ini")), "[S]\r\nk=v\r\n");
}

TEST_F(IniFiles, ThousandsOfSectionsAndEntriesLoadWhole) {
    // Many small sections, then one section with many entries: both cross many growths
    // of the section list and of the entry lists.
    std::string text;
    for (int s = 0; s < 3000; ++s)
        text += "[S" + std::to_string(s) + "]\r\nkey=v" + std::to_string(s) + "\r\nother=" + std::to_string(s * 7) + "\r\n";
    text += "[Big]\n";
    for (int e = 0; e < 20000; ++e) text += "k" + std::to_string(e) + " = " + std::to_string(e * 3) + "\n";
    WriteFile(Path("many.ini"), text);
    OpenIniFile(Name("many.ini"));
    const IniFile& ini = GlobalIniFile();
    ASSERT_EQ(ini.sections.count, 3001);
    EXPECT_EQ(ini.sections.capacity, 16 * (3001 / 16 + 1));  // growth step 16 after a load
    for (int s = 0; s < 3000; s += 97) {
        const std::string name = "s" + std::to_string(s);
        EXPECT_EQ(Get(name.c_str(), "KEY"), "v" + std::to_string(s));
        EXPECT_EQ(Get(name.c_str(), "other"), std::to_string(s * 7));
    }
    ASSERT_EQ(ini.sections[3000].entries.count, 20000);
    // Each section's entry list has the capacity of its rule (initial 512, steps of 128)
    // for a copy of the loader's working list (initial 32, steps of 32).
    std::int32_t working = 0;
    for (std::int32_t count = 0; count < 20000; ++count)
        if (working <= count + 1) working = count + 1 <= 32 ? 32 : 32 * ((count + 1) / 32 + 1);
    EXPECT_EQ(ini.sections[0].entries.capacity, 512);
    EXPECT_EQ(ini.sections[3000].entries.capacity, 128 * (working / 128 + 1));
    for (int e = 0; e < 20000; e += 613) EXPECT_EQ(Get("big", ("K" + std::to_string(e)).c_str()), std::to_string(e * 3));
    EXPECT_EQ(Get("big", "k19999"), std::to_string(19999 * 3));
}
