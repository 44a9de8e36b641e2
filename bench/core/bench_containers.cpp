// Growing containers one element at a time: GrowArray, RuntimeArray, NumberArray and
// the text-splitting command against std::vector doing the same work on the same
// input, each side alone in fresh processes. Each workload is measured at several sizes,
// so the table also shows whether the time grows linearly (the ratio stays flat).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/support/bench_ratios.h"
#include "core/grow_array.h"
#include "core/number_array.h"
#include "core/runtime_array.h"
#include "core/runtime_string.h"
#include "core/text_split.h"

namespace {

using corvane::RuntimeString;

// Short words like the ones programs keep in lists: "w" and up to six digits.
const std::vector<std::string>& Words(std::size_t n) {
    static std::vector<std::string> words;
    while (words.size() < n) words.push_back("w" + std::to_string(words.size() * 7919 % 1000003));
    return words;
}

void GrowArrayOurs(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::vector<std::string>& words = Words(n);
    for (auto _ : state) {
        corvane::GrowArray<RuntimeString> a;
        for (std::size_t i = 0; i < n; ++i) a.Append(RuntimeString(words[i].c_str()));
        benchmark::DoNotOptimize(a.data);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void GrowArrayBase(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::vector<std::string>& words = Words(n);
    for (auto _ : state) {
        std::vector<std::string> a;
        for (std::size_t i = 0; i < n; ++i) a.push_back(std::string(words[i].c_str()));
        benchmark::DoNotOptimize(a.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The language's array append: every append re-dimensions the array by one.
void RuntimeArrayOurs(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::vector<std::string>& words = Words(n);
    for (auto _ : state) {
        corvane::RuntimeArray<RuntimeString> a;
        for (std::size_t i = 0; i < n; ++i) a.Append(RuntimeString(words[i].c_str()));
        benchmark::DoNotOptimize(a.data);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void RuntimeArrayBase(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::vector<std::string>& words = Words(n);
    for (auto _ : state) {
        std::vector<std::string> a;
        for (std::size_t i = 0; i < n; ++i) {
            const std::string value(words[i].c_str());
            a.resize(a.size() + 1);
            a.back() = value;
        }
        benchmark::DoNotOptimize(a.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A number array grown by one element at a time, keeping its contents.
void NumberArrayOurs(benchmark::State& state) {
    const auto n = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) {
        corvane::NumberArray a;
        for (std::int32_t i = 0; i < n; ++i) {
            a.Redimension(i + 1);
            a.At(i) = i;
        }
        benchmark::DoNotOptimize(a.data);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void NumberArrayBase(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        std::vector<double> a;
        for (std::size_t i = 0; i < n; ++i) {
            a.resize(i + 1);
            a[i] = static_cast<double>(i);
        }
        benchmark::DoNotOptimize(a.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A text of n words, separated by blanks and commas, cut into an array of strings.
const std::string& WordText(std::size_t n) {
    static std::string text;
    static std::size_t words = 0;
    if (words != n) {
        text.clear();
        for (std::size_t i = 0; i < n; ++i) text += Words(n)[i] + (i % 4 == 0 ? ", " : " ");
        words = n;
    }
    return text;
}

void SplitOurs(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const RuntimeString text(WordText(n).c_str());
    const RuntimeString delimiters(" ,");
    for (auto _ : state) {
        corvane::RuntimeArray<RuntimeString> pieces;
        benchmark::DoNotOptimize(corvane::SplitString(text, pieces, delimiters));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void SplitBase(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::string text = WordText(n);
    for (auto _ : state) {
        // The same two copies of each piece as the command: into a list, then the result.
        std::vector<std::string> list;
        std::size_t p = 0;
        while (p < text.size()) {
            const std::size_t start = text.find_first_not_of(" ,", p);
            if (start == std::string::npos) break;
            std::size_t end = text.find_first_of(" ,", start);
            if (end == std::string::npos) end = text.size();
            list.push_back(text.substr(start, end - start));
            p = end;
        }
        std::vector<std::string> pieces(list.begin(), list.end());
        benchmark::DoNotOptimize(pieces.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

int main(int argc, char** argv) {
    using bench_ratios::RegisterPair;
    RegisterPair("growarray_string_appends", GrowArrayOurs, GrowArrayBase, {10000, 100000, 1000000},
                 benchmark::kMillisecond);
    RegisterPair("runtimearray_string_appends", RuntimeArrayOurs, RuntimeArrayBase, {4000, 20000, 400000},
                 benchmark::kMillisecond);
    RegisterPair("numberarray_grow_by_one", NumberArrayOurs, NumberArrayBase, {10000, 100000, 1000000},
                 benchmark::kMillisecond);
    RegisterPair("split_words", SplitOurs, SplitBase, {10000, 100000, 1000000}, benchmark::kMillisecond);
    return bench_ratios::Main(argc, argv, "bench_containers",
                              {{"growarray_string_appends", 2.0, -1},
                               {"runtimearray_string_appends", 1.5},
                               {"numberarray_grow_by_one", 2.0, -1},
                               {"split_words", 2.0, -1}});
}
