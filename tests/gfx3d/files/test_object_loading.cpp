// Loading object files and object sets into slots, saving slots, and the commands.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "core/runtime_state.h"
#include "files/resource_container.h"
#include "gfx3d/commands_3d_files.h"
#include "gfx3d/object_file_binary.h"
#include "gfx3d/object_load_allowance.h"
#include "gfx3d/object_sets.h"
#include "tests/gfx3d/engine_fixture.h"
#include "tests/gfx3d/files/object_file_support.h"
#include "tests/support/files_test_support.h"

namespace {

using namespace corvane;
using objfile_test::Dir;
using objfile_test::ErrorLog;
using objfile_test::Write;

// A one-frame quad in text version 1.1: no texture pairs, one group coloured 10 20 30 whose four
// corners are vertices 0 to 3 with texture index 0, then four vertices, each a position followed
// by the normal (0, 0, 1). As a fan it gives two triangles, the six triangle vertices the set
// tests expect of box.ddd.
const char* kBoxText = "DDDA 1.1 0 1 10 20 30 4 0 0 1 0 2 0 3 0\r\n"
                       "1 4 0 0 0 0 0 1 1 0 0 0 0 1 1 1 0 0 0 1 0 1 0 0 0 1\r\n";

// Each test works on the engine and runtime that EngineTest provides; slots are read back through
// SlotAt after the engine's load and save calls.
class ObjectLoading : public gfx3d_test::EngineTest {
protected:
    void TearDown() override {
        // Only a test that installs a general container with new sets this pointer; it is handed
        // to ReleaseResourceContainer before the engine's own teardown runs.
        if (runtime.generalContainer != nullptr) ReleaseResourceContainer(runtime.generalContainer);
        EngineTest::TearDown();
    }

    // A strip of two triangles built in slot `object` and saved as `name`.
    std::string SaveStrip(const std::string& name, int object = 4000) {
        // Build mode 1 opens the object with a strip group; the colour table checked in
        // SavedColourTableIsInTheOrderOfFirstUse starts with GroupStrip. Four vertices of one
        // strip make two triangles, six triangle vertices.
        engine->BeginObject(object, 1);
        engine->AddVertex(0, 0, 0, 0, 0, 0x0000FF);
        engine->AddVertex(1, 0, 0, 1, 0, 0x00FF00);
        engine->AddVertex(0, 1, 0.5f, 0, 1, 0xFF0000);
        engine->AddVertex(1, 1, 0.5f, 1, 1, 0xFFFFFF);
        engine->EndObject();
        const std::string path = Dir() + name;
        // EXPECT rather than ASSERT because gtest's fatal assertions can only be used in functions
        // returning void.
        EXPECT_TRUE(engine->SaveObject(path.c_str(), object));
        return path;
    }

    // The pointer from engine->Slot is dereferenced as it comes, so callers pass slot numbers
    // inside the table.
    ObjectSlot& SlotAt(int object) { return *engine->Slot(object); }
};

// A built strip, saved, loaded into another slot and saved again must come back byte for byte, so
// loading keeps everything the saver writes.
TEST_F(ObjectLoading, BuildSaveLoadSaveGivesTheSameBytes) {
    const std::string first = SaveStrip("strip.ddd");
    ASSERT_TRUE(engine->LoadObject(first.c_str(), 7));
    const ObjectSlot& slot = SlotAt(7);
    EXPECT_EQ(slot.built, 1);
    EXPECT_EQ(slot.objectSet, 0);
    ASSERT_EQ(slot.surfaces.count, 1);
    // The triangle list counts vertices, three per triangle: the strip's two triangles give 6.
    EXPECT_EQ(slot.surfaces[0].frames[0].triangles.count, 6);
    EXPECT_EQ(slot.surfaces[0].drawBuffer.count, 6);
    EXPECT_GT(slot.surfaces[0].frames[0].radius, 0.0f);
    const std::string second = Dir() + "again.ddd";
    ASSERT_TRUE(engine->SaveObject(second.c_str(), 7));
    EXPECT_EQ(glintmaze_test::ReadFile(second), glintmaze_test::ReadFile(first));
}

TEST_F(ObjectLoading, SavedColourTableIsInTheOrderOfFirstUse) {
    engine->BeginObject(5, 1);
    engine->AddVertex(0, 0, 0, 0, 0, 0x0000FF);
    // A vertex whose colour is GroupList starts a new group instead of adding a coloured vertex.
    engine->AddVertex(0, 0, 0, 0, 0, GroupList);
    for (int i = 0; i < 3; ++i) engine->AddVertex(float(i), float(i % 2), 0, 0, 0, 0x00FF00);
    engine->EndObject();
    const std::string path = Dir() + "order.ddd";
    ASSERT_TRUE(engine->SaveObject(path.c_str(), 5));
    const std::string file = glintmaze_test::ReadFile(path);
    objfile_test::Bytes head;
    // Four distinct values in the order they were first met: the strip start from BeginObject,
    // blue, the list start, green. Green's three uses add one entry, not three.
    head.Header(1, 4, 6).U32(GroupStrip).U32(0x0000FF).U32(GroupList).U32(0x00FF00);
    // Only the header and colour table are compared; the vertex data after them is not.
    EXPECT_EQ(file.substr(0, head.size()), head.str());
}

// The vertex added before the load is dropped, and the build is closed by the load, so the vertex
// and EndObject that follow do nothing to slot 8.
TEST_F(ObjectLoading, LoadingIntoTheSlotBeingBuiltEndsTheBuild) {
    const std::string strip = SaveStrip("strip.ddd");
    engine->BeginObject(8, 1);
    engine->AddVertex(5, 5, 5, 0, 0, 0xFFFFFF);
    ASSERT_TRUE(engine->LoadObject(strip.c_str(), 8));
    engine->AddVertex(6, 6, 6, 0, 0, 0xFFFFFF);
    engine->EndObject();
    const std::string saved = Dir() + "saved.ddd";
    ASSERT_TRUE(engine->SaveObject(saved.c_str(), 8));
    // Equal bytes show that neither the vertex at (5, 5, 5) nor the one at (6, 6, 6) reached slot
    // 8.
    EXPECT_EQ(glintmaze_test::ReadFile(saved), glintmaze_test::ReadFile(strip));
}

TEST_F(ObjectLoading, ObjectWithoutVerticesOrFileIsNotBuilt) {
    const std::string strip = SaveStrip("strip.ddd");
    ASSERT_TRUE(engine->LoadObject(strip.c_str(), 3));
    // The shortest text file: a mesh without frames.
    EXPECT_FALSE(engine->LoadObject(Write("only.ddd", "DDDA").c_str(), 3));
    EXPECT_EQ(SlotAt(3).built, 0);
    ASSERT_EQ(SlotAt(3).surfaces.count, 1);
    EXPECT_EQ(SlotAt(3).surfaces[0].frames.count, 0);
    // This kind of failure writes nothing to the error log, and neither does a missing file below.
    EXPECT_EQ(ErrorLog(), "");
    EXPECT_FALSE(engine->LoadObject((Dir() + "missing.ddd").c_str(), 3));
    EXPECT_EQ(ErrorLog(), "");
    // Frames after an empty frame 0 do not make an object.
    objfile_test::Bytes b;
    const float o[3] = {0, 0, 0}, s[3] = {1, 1, 1};
    // Two frames, the first with no vertices and the second with one; the empty frame 0 alone
    // decides that no object is made.
    b.Header(2, 1, 0).U32(0xFF).Frame(0, o, s).Frame(1, o, s).Vertex(1, 1, 1, 0, 0);
    EXPECT_FALSE(engine->LoadObject(Write("empty0.ddd", b.str()).c_str(), 3));
    EXPECT_EQ(SlotAt(3).surfaces[0].frames.count, 0);
    // Outside the table.
    EXPECT_FALSE(engine->LoadObject(strip.c_str(), 4096));
    EXPECT_FALSE(engine->LoadObject(strip.c_str(), -1));
}

TEST_F(ObjectLoading, SetFromAFolderWithItsObjectsAndTextureNumbers) {
    Write("models/box.ddd", kBoxText);
    const std::string strip = SaveStrip("models/wheel.ddd");
    Write("models/sub/wheel.ddd", glintmaze_test::ReadFile(strip));
    // Member paths are resolved from the set's own folder, and the backslash in sub\wheel.ddd is
    // taken as a folder separator. Keys nta and ntb give the texture numbers of member n.
    const std::string set = Write("models/set.txt",
                                  ";DDW object set\r\n"
                                  "[textures]\r\ncount=2\r\n1=a.bmp\r\n2=b.png\r\n"
                                  "[objects]\r\ncount=4\r\n"
                                  "1=wheel.ddd\r\n1ta=1\r\n1tb=0\r\n"
                                  "2=box.ddd\r\n2ta=-1\r\n2tb=3\r\n"
                                  "3=sub\\wheel.ddd\r\n"
                                  "4=missing.ddd\r\n4ta=2\r\n");
    ASSERT_TRUE(engine->LoadObject(set.c_str(), 9));
    const ObjectSlot& slot = SlotAt(9);
    EXPECT_EQ(slot.built, 1);
    EXPECT_EQ(slot.objectSet, 1);
    // No picture files: the table has its two entries, naming nothing.
    ASSERT_EQ(slot.setTextures.count, 2);
    EXPECT_EQ(slot.setTextures[0], 0u);
    EXPECT_EQ(slot.setTextures[1], 0u);
    ASSERT_EQ(slot.surfaces.count, 4);
    struct Expect {
        int triangles, a, b;
    } expect[4] = {{6, 0, 0}, {6, -1, -1}, {6, 0, 0}, {0, 1, 0}};
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        const MeshObjectX& surface = slot.surfaces[s];
        // A member that cannot be read still takes its surface, so surface n stays member n + 1.
        EXPECT_EQ(surface.frames.count > 0 ? surface.frames[0].triangles.count : 0, expect[s].triangles);
        EXPECT_EQ(surface.textureA, expect[s].a);
        EXPECT_EQ(surface.textureB, expect[s].b);
    }
    // Saving a set writes its first object alone.
    const std::string saved = Dir() + "first.ddd";
    ASSERT_TRUE(engine->SaveObject(saved.c_str(), 9));
    // The set's first member is wheel.ddd, a copy of the strip, so the saved file equals it.
    EXPECT_EQ(glintmaze_test::ReadFile(saved), glintmaze_test::ReadFile(strip));
}

TEST_F(ObjectLoading, NamedPipesAreNoFilesAndNeverKeepTheLoaderWaiting) {
    std::filesystem::create_directories(Dir() + "pipes");
    SaveStrip("pipes/wheel.ddd");
    const std::string member = Dir() + "pipes/member.ddd";
    const std::string texture = Dir() + "pipes/skin.bmp";
    const std::string single = Dir() + "pipes/single.ddd";
    // Opening a FIFO for reading blocks until some writer opens it, so any attempt to read one of
    // these as a file would hang.
    ASSERT_TRUE(glintmaze_test::MakeFifo(member));
    ASSERT_TRUE(glintmaze_test::MakeFifo(texture));
    ASSERT_TRUE(glintmaze_test::MakeFifo(single));
    // The third member spells the pipe's name in upper case; it must fail the same way, whether it
    // resolves to the pipe or to nothing.
    const std::string set = Write("pipes/set.ddw", ";DDW\r\n[textures]\r\ncount=1\r\n1=skin.bmp\r\n"
                                                   "[objects]\r\ncount=3\r\n1=member.ddd\r\n2=wheel.ddd\r\n"
                                                   "3=MEMBER.DDD\r\n");
    // singleLoaded starts true, so if the lambda never ran, the EXPECT_FALSE below would fail.
    bool setLoaded = false, singleLoaded = true;
    // The helper runs the loads and reports whether they returned without waiting on any of the
    // listed pipes.
    EXPECT_TRUE(glintmaze_test::EndsWithoutWaitingOnPipes(
        [&] {
            setLoaded = engine->LoadObject(set.c_str(), 5);
            singleLoaded = engine->LoadObject(single.c_str(), 6);
        },
        {member, texture, single}));
    // The set passes over the pipes as over files that cannot be read.
    EXPECT_TRUE(setLoaded);
    ASSERT_EQ(SlotAt(5).surfaces.count, 3);
    EXPECT_EQ(SlotAt(5).surfaces[0].frames.count, 0);
    EXPECT_EQ(SlotAt(5).surfaces[1].frames[0].triangles.count, 6);
    EXPECT_EQ(SlotAt(5).surfaces[2].frames.count, 0);
    ASSERT_EQ(SlotAt(5).setTextures.count, 1);
    EXPECT_EQ(SlotAt(5).setTextures[0], 0u);
    // A single object fails as a missing file does, with nothing logged.
    EXPECT_FALSE(singleLoaded);
    EXPECT_EQ(SlotAt(6).built, 0);
    EXPECT_EQ(ErrorLog(), "");
}

TEST_F(ObjectLoading, SetCountsAreCappedByTheDescription) {
    // Both counts at zero still give a built set, with no surfaces and no textures.
    const std::string zero = Write("zero.ddw", ";DDW\n[textures]\ncount=0\n[objects]\ncount=0\n");
    ASSERT_TRUE(engine->LoadObject(zero.c_str(), 1));
    EXPECT_EQ(SlotAt(1).built, 1);
    EXPECT_EQ(SlotAt(1).objectSet, 1);
    EXPECT_EQ(SlotAt(1).surfaces.count, 0);
    EXPECT_EQ(SlotAt(1).setTextures.count, 0);

    SaveStrip("wheel.ddd");
    // Counts of two billion with one named member: the tables must not be sized from the counts.
    // The test only bounds them at one texture entry and two surfaces.
    const std::string huge = Write("huge.ddw",
                                   ";DDW\n[textures]\ncount=2000000000\n[objects]\ncount=2000000000\n1=wheel.ddd\n");
    ASSERT_TRUE(engine->LoadObject(huge.c_str(), 1));
    EXPECT_LE(SlotAt(1).setTextures.count, 1);
    EXPECT_LE(SlotAt(1).surfaces.count, 2);
    ASSERT_GE(SlotAt(1).surfaces.count, 1);
    EXPECT_EQ(SlotAt(1).surfaces[0].frames.count, 1);
    // Without textures every number selects none.
    const std::string plain = Write("plain.ddw", ";DDW\n[objects]\ncount=1\n1=wheel.ddd\n1ta=1\n");
    ASSERT_TRUE(engine->LoadObject(plain.c_str(), 1));
    ASSERT_EQ(SlotAt(1).surfaces.count, 1);
    EXPECT_EQ(SlotAt(1).surfaces[0].textureA, -1);
    EXPECT_EQ(SlotAt(1).surfaces[0].textureB, -1);

    // A description that reads as nothing is still a set.
    ASSERT_TRUE(engine->LoadObject(Write("bare.ddw", ";DDW").c_str(), 1));
    EXPECT_EQ(SlotAt(1).built, 1);
    EXPECT_EQ(SlotAt(1).surfaces.count, 0);
}

TEST_F(ObjectLoading, SetMembersShareOneObjectsCeiling) {
    // A frame of group starts only: it takes little memory once loaded, but is
    // charged for the triangles its vertices could make, four tenths of the ceiling.
    const std::int64_t vertices = static_cast<std::int64_t>(
        0.4 * static_cast<double>(kMaxLoadedObjectBytes) / static_cast<double>(kChargePerStoredVertex + kChargePerDrawnVertex));
    objfile_test::Bytes b;
    const float o[3] = {0, 0, 0}, s[3] = {1, 1, 1};
    // One colour entry, the list start, and a single frame with `vertices` vertices. The zero
    // bytes appended below fill its vertex data.
    b.Header(1, 1, 0).U32(GroupList).Frame(static_cast<std::int32_t>(vertices), o, s);
    std::string file = b.str();
    file.append(static_cast<std::size_t>(vertices) * 5, '\0');
    const std::string member = Write("models/starts.ddd", file);
    ASSERT_TRUE(engine->LoadObject(member.c_str(), 1));  // alone it fits

    const std::string set = Write("models/three.ddw", ";DDW\n[objects]\ncount=4\n1=starts.ddd\n2=starts.ddd\n"
                                                      "3=starts.ddd\n4=wheel.ddd\n");
    SaveStrip("models/wheel.ddd");
    // The log is cleared, so only the set's own messages are compared below.
    std::remove((Dir() + "ErrorLog.txt").c_str());
    ASSERT_TRUE(engine->LoadObject(set.c_str(), 2));
    const ObjectSlot& slot = SlotAt(2);
    ASSERT_EQ(slot.surfaces.count, 4);
    EXPECT_EQ(slot.surfaces[0].frames[0].packed.count, vertices);
    EXPECT_EQ(slot.surfaces[1].frames[0].packed.count, vertices);
    // The third copy is refused once the first two hold 0.8 of the ceiling. Its surface keeps no
    // frames, while the wheel's four vertices still fit in what is left.
    EXPECT_EQ(slot.surfaces[2].frames.count, 0);
    // What is left still takes a small object.
    EXPECT_EQ(slot.surfaces[3].frames[0].triangles.count, 6);
    // A single refusal is logged: the too-large message, the malloc error line, and the member's
    // path.
    EXPECT_EQ(ErrorLog(), std::string(kObjectTooLargeMessage) + "\r\n# malloc error\r\n" + member + "\r\n");
}

TEST_F(ObjectLoading, OnlyTheExactTagMakesASet) {
    // A lower-case tag is not taken as a set; the file then goes to the object reader, fails, and
    // logs a read error.
    const std::string path = Write("lower.ddw", ";ddw\n[objects]\ncount=0\n");
    EXPECT_FALSE(engine->LoadObject(path.c_str(), 2));
    EXPECT_EQ(SlotAt(2).objectSet, 0);
    EXPECT_EQ(ErrorLog(), "# read error\r\n" + path + "\r\n");
}

TEST_F(ObjectLoading, SetInsideAPackedContainer) {
    const std::string strip = glintmaze_test::ReadFile(SaveStrip("built.ddd"));
    const std::string description = ";DDW\r\n[objects]\r\ncount=2\r\n1=wheel.ddd\r\n2=data\\box.ddd\r\n";
    // Every entry is packed with LZO1. The description names data\box.ddd, yet the container holds
    // only box.ddd, and surface 1 still loads with six triangle vertices.
    const std::string pak = Write("pack.sbx", files_test::BuildContainer({{"set.ddw", files_test::PackLzo1(description)},
                                                                         {"wheel.ddd", files_test::PackLzo1(strip)},
                                                                         {"box.ddd", files_test::PackLzo1(kBoxText)}},
                                                                        false));
    // Paths given to LoadObjectFile are looked up in this container; TearDown releases it.
    runtime.generalContainer = new ResourceContainer;
    std::strcpy(runtime.generalContainer->containerPath, pak.c_str());
    // The command answers 1.0 when the load succeeds.
    EXPECT_EQ(LoadObjectFile("set.ddw", 11), 1.0);
    const ObjectSlot& slot = SlotAt(11);
    EXPECT_EQ(slot.objectSet, 1);
    ASSERT_EQ(slot.surfaces.count, 2);
    EXPECT_EQ(slot.surfaces[0].frames[0].triangles.count, 6);
    EXPECT_EQ(slot.surfaces[1].frames[0].triangles.count, 6);
    // A single object from the container too.
    EXPECT_EQ(LoadObjectFile("WHEEL.DDD", 12), 1.0);
    EXPECT_EQ(SlotAt(12).surfaces[0].frames[0].triangles.count, 6);
}

TEST_F(ObjectLoading, CommandsAnswerWhatHappened) {
    const std::string strip = SaveStrip("strip.ddd");
    EXPECT_EQ(LoadObjectFile(RuntimeString(strip.c_str()), 20), 1.0);
    // A name that resolves to nothing leaves the slot alone.
    EXPECT_EQ(LoadObjectFile(RuntimeString((Dir() + "nothing.ddd").c_str()), 20), 0.0);
    EXPECT_EQ(SlotAt(20).built, 1);
    EXPECT_EQ(SlotAt(20).surfaces[0].frames[0].triangles.count, 6);
    // A slot without surfaces writes nothing and answers 0.
    const std::string none = Dir() + "none.ddd";
    // Slot 21 has never been filled, so no file is created.
    EXPECT_EQ(SaveObjectFile(RuntimeString(none.c_str()), 21), 0.0);
    EXPECT_FALSE(glintmaze_test::FileExists(none));
    // A save that cannot be written answers 0.
    EXPECT_EQ(SaveObjectFile(RuntimeString((Dir() + "no/folder/x.ddd").c_str()), 20), 0.0);
    EXPECT_EQ(SaveObjectFile(RuntimeString((Dir() + "copy.ddd").c_str()), 20), 1.0);
    EXPECT_EQ(glintmaze_test::ReadFile(Dir() + "copy.ddd"), glintmaze_test::ReadFile(strip));
}

}  // namespace
