// Replays saved fuzz inputs without libFuzzer, so that every build (the sanitizer build
// above all) runs the reproducers of past findings and the seeds as ordinary tests. Each
// target's entry point is compiled under its own name (see tests/CMakeLists.txt); the
// inputs run one after another in one process, as a fuzzing run feeds them.
//
//   brambleton_fuzz_replay <Target> <file or folder>...

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

#define BRAMBLETON_FUZZ_TARGET(name) extern "C" int Fuzz##name(const std::uint8_t* data, std::size_t size);
#include "ReplayTargets.inc"
#undef BRAMBLETON_FUZZ_TARGET

namespace {

struct Target {
    std::string_view name;
    int (*run)(const std::uint8_t*, std::size_t);
};

constexpr Target kTargets[] = {
#define BRAMBLETON_FUZZ_TARGET(name) {#name, &Fuzz##name},
#include "ReplayTargets.inc"
#undef BRAMBLETON_FUZZ_TARGET
};

// The files named, with every file of a named folder in name order.
std::vector<std::filesystem::path> Inputs(int argc, char** argv) {
    std::vector<std::filesystem::path> files;
    for (int i = 2; i < argc; ++i) {
        const std::filesystem::path given(argv[i]);
        if (!std::filesystem::is_directory(given)) {
            files.push_back(given);
            continue;
        }
        std::vector<std::filesystem::path> inside;
        for (const auto& entry : std::filesystem::directory_iterator(given)) {
            if (entry.is_regular_file()) inside.push_back(entry.path());
        }
        std::sort(inside.begin(), inside.end());
        files.insert(files.end(), inside.begin(), inside.end());
    }
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    const Target* target = nullptr;
    for (const Target& t : kTargets) {
        if (argc > 1 && t.name == argv[1]) target = &t;
    }
    if (target == nullptr) {
        std::fprintf(stderr, "usage: %s <target> <file or folder>...\ntargets:", argv[0]);
        for (const Target& t : kTargets)
            std::fprintf(stderr, " %.*s", static_cast<int>(t.name.size()), t.name.data());
        std::fprintf(stderr, "\n");
        return 2;
    }
    const std::vector<std::filesystem::path> files = Inputs(argc, argv);
    for (const std::filesystem::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", file.c_str());
            return 2;
        }
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::fprintf(stderr, "%s\n", file.c_str());
        // libFuzzer never passes a null pointer, even for an empty input.
        static const std::uint8_t kNothing = 0;
        target->run(bytes.empty() ? &kNothing : reinterpret_cast<const std::uint8_t*>(bytes.data()),
                    bytes.size());
    }
    std::printf("%zu input(s) replayed through %.*s\n", files.size(), static_cast<int>(target->name.size()),
                target->name.data());
    return 0;
}
