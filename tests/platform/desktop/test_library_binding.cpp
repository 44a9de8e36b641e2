// External library binding against a real shared library built with the tests.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <string>

#include "core/runtime_state.h"
#include "core/runtime_string.h"
#include "platform/desktop/host/host_faults.h"
#include "platform/desktop/host/host_system.h"
#include "platform/desktop/library_binding.h"
#include "tests/support/test_support.h"

namespace corvane {
namespace {

const std::string kLibrary = GLINTMAZE_TEST_EXTLIB;

// Lower-cases ASCII letters only, by adding 32 to 'A' through 'Z'; every other byte is left as it
// is, so the result does not depend on the locale. For example, "Ext/LibGlint.so" becomes
// "ext/libglint.so". The tests use it to predict the name the cache stores.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
}

// Mirror of Lower. NamesDifferingInCaseShareOneEntry uses it to build a spelling that no file on
// disk has.
std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

// Each test starts with the host fault flags reset and the debug text log empty. TearDown empties
// the library cache, so every test begins with no entries; the tests assert exact counts of 0, 1
// or 2. It also puts back the working directory, because several tests chdir and resolve relative
// names like "./libext.so" against it.
class LibraryBinding : public ::testing::Test {
protected:
    void SetUp() override {
        host::Faults() = host::HostFaults{};
        host::DebugTextLog().clear();
        char buf[4096];
        // getcwd returns null if the path does not fit in 4096 bytes, and the fixture then fails
        // in SetUp.
        ASSERT_NE(::getcwd(buf, sizeof buf), nullptr);
        cwd_ = buf;
    }
    void TearDown() override {
        // Without this, entries and loaded modules would carry over into the next test and break
        // its count and RTLD_NOLOAD checks.
        ReleaseLibraryCache();
        runtime.debugRun = 0;
        host::Faults() = host::HostFaults{};
        ASSERT_EQ(::chdir(cwd_.c_str()), 0);
    }

    // `out` is preset to a non-null value, the address of Bind itself. A test that expects nullptr
    // therefore proves the binder wrote null on failure, rather than leaving `out` untouched.
    // `name` is copied out after the call because BindExternalFunction rewrites it; the first test
    // shows it lower-cased.
    static ExternalFunction Bind(const std::string& library, const char* function, RuntimeString* usedName = nullptr) {
        RuntimeString name(library.c_str());
        ExternalFunction out = reinterpret_cast<ExternalFunction>(&Bind);  // must be overwritten
        BindExternalFunction(name, function, &out);
        if (usedName) *usedName = name;
        return out;
    }

    std::string cwd_;
};

TEST_F(LibraryBinding, BindsAndCallsFunctionsOfARealLibraryLoadedOnce) {
    // If the name held no capitals, every check that compares with the lower-cased name would pass
    // without testing anything.
    ASSERT_NE(kLibrary, Lower(kLibrary)) << "the test library's name must hold capitals";
    RuntimeString used;
    const auto add = reinterpret_cast<int (*)(int, int)>(Bind(kLibrary, "glint_add", &used));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(2, 3), 5);
    // The caller's string now holds the lower-cased name, the cache's key.
    EXPECT_EQ(std::string(used.CStr()), Lower(kLibrary));

    const auto scale = reinterpret_cast<double (*)(double, double)>(Bind(kLibrary, "glint_scale"));
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale(1.5, 4.0), 6.0);
    const auto count = reinterpret_cast<int (*)()>(Bind(kLibrary, "GlintCallCount"));
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count(), 2);  // one copy of the library serves all three

    const LibraryCache& cache = GlobalLibraryCache();
    ASSERT_EQ(cache.names.count, 1);
    EXPECT_EQ(std::string(cache.names[0].CStr()), Lower(kLibrary));
    // Both arrays of the cache report room for 512 entries after the first bind, and the handle
    // array reports a growth step of 128.
    EXPECT_EQ(cache.names.capacity, 512);
    EXPECT_EQ(cache.handles.capacity, 512);
    EXPECT_EQ(cache.handles.growthStep, 128);
}

// The first bind caches the library under its lower-cased name. The second bind succeeds although
// no file has the upper-cased spelling, which shows that the name is lower-cased before the cache
// is searched.
TEST_F(LibraryBinding, NamesDifferingInCaseShareOneEntry) {
    ASSERT_NE(Bind(kLibrary, "glint_add"), nullptr);
    // No file has this spelling: the entry cached under the lower-cased name serves it.
    const auto add = reinterpret_cast<int (*)(int, int)>(Bind(Upper(kLibrary), "glint_add"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(20, 22), 42);
    EXPECT_EQ(GlobalLibraryCache().names.count, 1);
}

// The copy is written as "libext.so", so the spelling "./LIBEXT.SO" fails to load on a
// case-sensitive file system, and only the lower-cased retry finds it. The chdir is needed because
// the name is relative; TearDown restores the directory.
TEST_F(LibraryBinding, TheLowerCasedSpellingIsTriedWhenTheCallersDoesNotLoad) {
    const std::string copy = glintmaze_test::TempDir() + "libext.so";
    glintmaze_test::WriteFile(copy, glintmaze_test::ReadFile(kLibrary));
    ASSERT_EQ(::chdir(glintmaze_test::TempDir().c_str()), 0);
    const auto add = reinterpret_cast<int (*)(int, int)>(Bind("./LIBEXT.SO", "glint_add"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(1, 1), 2);
    EXPECT_EQ(std::string(GlobalLibraryCache().names[0].CStr()), "./libext.so");
}

// The cache is keyed by the name string, so the absolute path and "./leaf" become two entries.
// dlopen still returns one handle for the same file, which makes the two bound addresses equal.
TEST_F(LibraryBinding, TwoNamesOfOneLibraryAreTwoEntries) {
    const std::string folder = kLibrary.substr(0, kLibrary.rfind('/'));
    ASSERT_EQ(::chdir(folder.c_str()), 0);
    const std::string leaf = kLibrary.substr(kLibrary.rfind('/') + 1);
    const ExternalFunction a = Bind(kLibrary, "glint_add");
    const ExternalFunction b = Bind("./" + leaf, "glint_add");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);  // the system hands out the same module for both
    const LibraryCache& cache = GlobalLibraryCache();
    ASSERT_EQ(cache.names.count, 2);
    EXPECT_EQ(cache.handles[0], cache.handles[1]);
}

// Symbol lookup is case-sensitive, and an empty function name also fails. A failed lookup leaves
// the library's cache entry in place.
TEST_F(LibraryBinding, FunctionNamesMatchExactlyAsWritten) {
    EXPECT_NE(Bind(kLibrary, "GlintCallCount"), nullptr);
    for (const char* name : {"glintcallcount", "GLINTCALLCOUNT", "glint_ADD", "glint_missing", ""})
        EXPECT_EQ(Bind(kLibrary, name), nullptr) << name;
    // The library stays cached although functions were missing.
    EXPECT_EQ(GlobalLibraryCache().names.count, 1);
}

// fakeDebugger stays set throughout, so runtime.debugRun is the only thing that differs between
// the silent bind and the logged one. The logged message carries the lower-cased path.
TEST_F(LibraryBinding, AFailedLoadIsNotCachedAndIsReportedOnlyInADebugRun) {
    host::Faults().fakeDebugger = true;
    EXPECT_EQ(Bind("/no/such/Library.so", "f"), nullptr);
    EXPECT_EQ(host::DebugTextLog(), "");

    runtime.debugRun = 1;
    EXPECT_EQ(Bind("/no/such/Library.so", "f"), nullptr);
    EXPECT_EQ(host::DebugTextLog(), "TXFailed to load: /no/such/library.so");
    EXPECT_EQ(Bind("", "f"), nullptr);
    EXPECT_EQ(GlobalLibraryCache().names.count, 0);

    // A library that is not a library at all.
    const std::string junk = glintmaze_test::TempDir() + "junk.so";
    glintmaze_test::WriteFile(junk, "not an ELF file");
    EXPECT_EQ(Bind(junk, "f"), nullptr);
    EXPECT_EQ(GlobalLibraryCache().names.count, 0);
}

TEST_F(LibraryBinding, ReleasingTheCacheUnloadsEveryLibrary) {
    ASSERT_NE(Bind(kLibrary, "glint_add"), nullptr);
    // RTLD_NOLOAD returns a handle only if the library is already loaded, and it adds a reference,
    // so that reference is dropped at once.
    void* probe = ::dlopen(kLibrary.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(probe, nullptr);
    ::dlclose(probe);  // the probe's own reference
    ReleaseLibraryCache();
    EXPECT_EQ(GlobalLibraryCache().names.count, 0);
    EXPECT_EQ(GlobalLibraryCache().handles.count, 0);
    // A null result here means the cache held the last reference, and releasing it unloaded the
    // module.
    EXPECT_EQ(::dlopen(kLibrary.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
    // Binding again loads it again.
    const auto count = reinterpret_cast<int (*)()>(Bind(kLibrary, "GlintCallCount"));
    ASSERT_NE(count, nullptr);
    // The counter starts again at 0 because the module was unloaded and its state discarded, so
    // this bind loaded a fresh copy.
    EXPECT_EQ(count(), 0);
}

}  // namespace
}  // namespace corvane
