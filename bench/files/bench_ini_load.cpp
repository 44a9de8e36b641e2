// Loading INI files: IniFile::Load against a plain std::vector/std::string reader of
// the same file (same line splitting and the same key and value rules), each side alone
// in fresh processes. Two shapes: many sections of ten entries, and one section of many entries.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/support/bench_ratios.h"
#include "core/runtime_string.h"
#include "files/ini_file.h"

namespace {

// Made by the first process (bench_ratios::InputFolder).
std::string FileFor(long entries, bool oneSection) {
    // The name holds the entry count and shape, e.g. 80000 entries in sections of ten give
    // "80000_many.ini".
    const std::string path =
        bench_ratios::InputFolder() + "/" + std::to_string(entries) + (oneSection ? "_one" : "_many") + ".ini";
    // Looked for without a stream: opening it with one would set up, before the timed
    // first call, the very reading path the baseline then times.
    if (::access(path.c_str(), R_OK) == 0) return path;
    // Written in binary with \r\n endings, so both readers meet the same carriage returns on every
    // platform.
    std::ofstream out(path, std::ios::binary);
    if (oneSection) out << "[Table]\r\n";
    for (long e = 0; e < entries; ++e) {
        // A header before every tenth entry: entries 0 to 9 fall under [Section0], 10 to 19 under
        // [Section1], so 80,000 entries make 8,000 sections.
        if (!oneSection && e % 10 == 0) out << "[Section" << e / 10 << "]\r\n";
        // Entry 12, for instance, is written as "key12 = value 84".
        out << "key" << e << " = value " << e * 7 << "\r\n";
    }
    return path;
}

void LoadOurs(benchmark::State& state, bool oneSection) {
    const std::string path = FileFor(state.range(0), oneSection);
    for (auto _ : state) {
        corvane::IniFile ini;
        corvane::RuntimeString name(path.c_str());
        ini.Load(name);
        benchmark::DoNotOptimize(ini.sections.data);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

bool Blank(char c) { return c == ' ' || c == '\t'; }

void LoadBase(benchmark::State& state, bool oneSection) {
    const std::string path = FileFor(state.range(0), oneSection);
    using Entries = std::vector<std::pair<std::string, std::string>>;
    for (auto _ : state) {
        std::vector<std::pair<std::string, Entries>> sections;
        std::ifstream in(path, std::ios::binary);
        std::string line, name;
        Entries working;
        // Stores the collected entries under the current name only when there are some, so a
        // section without entries is dropped; clearing after the move leaves working reusable.
        auto end = [&] {
            if (!working.empty()) sections.emplace_back(name, std::move(working));
            working.clear();
        };
        while (std::getline(in, line)) {
            std::size_t p = line.find_first_not_of(" \t\r\n");
            // Lines of only blanks and comment lines starting with ';' are skipped.
            if (p == std::string::npos || line[p] == ';') continue;
            if (line[p] == '[') {
                end();
                const std::size_t close = line.find_first_of(" \t\r\n=", p + 1);
                // The name runs from after '[' to the first blank, line end or '=', less one
                // character for the bracket: for "[Section3]\r" close is 10, so the length is 10 -
                // 0 - 2 = 8, giving "Section3".
                name = line.substr(p + 1, (close == std::string::npos ? line.size() : close) - p - 2);
                continue;
            }
            // For "key12 = value 84\r" the key ends at 5, q skips the blank to '=' at 6 and then
            // to 8, and trimming control characters leaves "value 84".
            const std::size_t keyEnd = line.find_first_of(" \t\r\n=", p);
            std::size_t q = keyEnd;
            while (q < line.size() && Blank(line[q])) ++q;
            // A line whose key is not followed by '=' carries no entry.
            if (q >= line.size() || line[q] != '=') continue;
            ++q;
            while (q < line.size() && Blank(line[q])) ++q;
            std::string value = line.substr(q);
            while (!value.empty() && static_cast<unsigned char>(value.back()) < 32) value.pop_back();
            if (value.empty()) continue;
            working.emplace_back(line.substr(p, keyEnd - p), std::move(value));
        }
        // Flushes the last section, which no later header closes.
        end();
        benchmark::DoNotOptimize(sections.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

int main(int argc, char** argv) {
    using bench_ratios::RegisterPair;
    const std::vector<long> sectionsOfTen{40, 1250, 80000}, oneSection{8000, 80000};
    // Only the first process writes the inputs before registering and removes them afterwards;
    // side processes find them already there.
    const bool first = !bench_ratios::IsSideProcess(argc, argv);
    if (first) {
        for (const long n : sectionsOfTen) FileFor(n, false);
        for (const long n : oneSection) FileFor(n, true);
    }
    RegisterPair("ini_sections_of_10", [](benchmark::State& s) { LoadOurs(s, false); },
                 [](benchmark::State& s) { LoadBase(s, false); }, sectionsOfTen, benchmark::kMillisecond);
    RegisterPair("ini_one_section", [](benchmark::State& s) { LoadOurs(s, true); },
                 [](benchmark::State& s) { LoadBase(s, true); }, oneSection, benchmark::kMillisecond);
    const int result = bench_ratios::Main(argc, argv, "bench_ini_load",
                                          {{"ini_sections_of_10", 1.5}, {"ini_one_section", 1.5}});
    if (first) {
        for (const long n : sectionsOfTen) std::remove(FileFor(n, false).c_str());
        for (const long n : oneSection) std::remove(FileFor(n, true).c_str());
        std::remove(bench_ratios::InputFolder().c_str());
    }
    return result;
}
