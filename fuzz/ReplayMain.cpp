// Runs a fuzz target's entry point without libFuzzer: every file of the folders (or files) given,
// then a fixed number of mutations of them, each through the same entry point. The build of the
// tests compiles this with the sanitizers, so the targets guard the wire on every test run
// without a second build of the program; scripts/fuzz.sh runs the coverage-guided fuzzer.
//
//   kz_replay_<target> <mutations> <folder or file>...
//
// The mutations come from a fixed seed: a run that fails fails again the same way, and when a
// sanitizer stops it, the input that failed is written to replay-crash-<target>.
#include "support/PrivateHome.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);
// The sanitizers call this before they end the process on a fault.
extern "C" __attribute__((weak)) void __sanitizer_set_death_callback(void (*callback)(void));

namespace {

using Input = std::vector<uint8_t>;

// Inputs larger than this are cut: the targets' own limits are far below it.
constexpr std::size_t kMaxInput = 64 * 1024;

class Random {
public:
    explicit Random(uint64_t seed) : m_State(seed ? seed : 1) {}
    uint64_t Next()
    {
        m_State ^= m_State << 13;
        m_State ^= m_State >> 7;
        m_State ^= m_State << 17;
        return m_State;
    }
    std::size_t Below(std::size_t n) { return n ? std::size_t(Next() % n) : 0; }

private:
    uint64_t m_State;
};

void Mutate(Input& in, const std::vector<Input>& corpus, Random& rng)
{
    static constexpr uint32_t kInteresting[] = {0, 1, 0x7F, 0x80, 0xFF, 0x7FFF, 0x8000, 0xFFFF, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu};
    const int steps = 1 + int(rng.Below(4));
    for (int s = 0; s < steps; ++s) {
        switch (rng.Below(8)) {
        case 0:  // flip a bit
            if (!in.empty())
                in[rng.Below(in.size())] ^= uint8_t(1u << rng.Below(8));
            break;
        case 1:  // a random byte
            if (!in.empty())
                in[rng.Below(in.size())] = uint8_t(rng.Next());
            break;
        case 2: {  // a length-like value in 1, 2 or 4 bytes, either byte order
            if (in.empty())
                break;
            const uint32_t v = kInteresting[rng.Below(std::size(kInteresting))];
            const std::size_t width = std::size_t(1) << rng.Below(3);
            const std::size_t at = rng.Below(in.size());
            const bool big = rng.Below(2) != 0;
            for (std::size_t i = 0; i < width && at + i < in.size(); ++i)
                in[at + i] = uint8_t(v >> (8 * (big ? width - 1 - i : i)));
            break;
        }
        case 3: {  // insert random bytes
            const std::size_t n = 1 + rng.Below(16);
            const std::size_t at = rng.Below(in.size() + 1);
            Input bytes(n);
            for (auto& b : bytes)
                b = uint8_t(rng.Next());
            in.insert(in.begin() + std::ptrdiff_t(at), bytes.begin(), bytes.end());
            break;
        }
        case 4: {  // erase a span
            if (in.empty())
                break;
            const std::size_t at = rng.Below(in.size());
            const std::size_t n = 1 + rng.Below(std::min<std::size_t>(in.size() - at, 64));
            in.erase(in.begin() + std::ptrdiff_t(at), in.begin() + std::ptrdiff_t(at + n));
            break;
        }
        case 5: {  // repeat a span
            if (in.empty())
                break;
            const std::size_t at = rng.Below(in.size());
            const std::size_t n = 1 + rng.Below(std::min<std::size_t>(in.size() - at, 256));
            const Input span(in.begin() + std::ptrdiff_t(at), in.begin() + std::ptrdiff_t(at + n));
            in.insert(in.begin() + std::ptrdiff_t(rng.Below(in.size() + 1)), span.begin(), span.end());
            break;
        }
        case 6:  // cut short
            if (!in.empty())
                in.resize(rng.Below(in.size()));
            break;
        default: {  // the head of this input, the tail of another
            const Input& other = corpus[rng.Below(corpus.size())];
            const std::size_t cut = rng.Below(in.size() + 1);
            const std::size_t from = rng.Below(other.size() + 1);
            in.resize(cut);
            in.insert(in.end(), other.begin() + std::ptrdiff_t(from), other.end());
            break;
        }
        }
    }
    if (in.size() > kMaxInput)
        in.resize(kMaxInput);
}

bool ReadFile(const std::filesystem::path& path, Input& out)
{
    std::ifstream f(path, std::ios::binary);
    if (!f)
        return false;
    out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    if (out.size() > kMaxInput)
        out.resize(kMaxInput);
    return true;
}

// The input running now, written out only when a sanitizer stops the process.
const Input* g_current = nullptr;
std::string g_crashFile;

void KeepCurrent()
{
    if (!g_current)
        return;
    if (std::FILE* f = std::fopen(g_crashFile.c_str(), "wb")) {
        std::fwrite(g_current->data(), 1, g_current->size(), f);
        std::fclose(f);
        std::fprintf(stderr, "the failing input is in %s\n", g_crashFile.c_str());
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <mutations> <folder or file>...\n", argv[0]);
        return 2;
    }
    const long mutations = std::strtol(argv[1], nullptr, 10);
    // The inputs are named relative to where the run started, and a failing input is kept there;
    // everything the target itself writes goes to a home of its own.
    const std::filesystem::path startDir = std::filesystem::current_path();
    for (int i = 2; i < argc; ++i)
        if (std::filesystem::path(argv[i]).is_relative())
            argv[i] = strdup((startDir / argv[i]).c_str());
    kztest::PrivateHome home;
    std::vector<Input> corpus;
    for (int i = 2; i < argc; ++i) {
        const std::filesystem::path p(argv[i]);
        std::vector<std::filesystem::path> files;
        if (std::filesystem::is_directory(p)) {
            for (const auto& e : std::filesystem::recursive_directory_iterator(p))
                if (e.is_regular_file())
                    files.push_back(e.path());
        } else {
            files.push_back(p);
        }
        std::sort(files.begin(), files.end());
        for (const auto& f : files) {
            Input in;
            if (ReadFile(f, in))
                corpus.push_back(std::move(in));
        }
    }
    if (corpus.empty()) {
        std::fprintf(stderr, "no inputs\n");
        return 2;
    }
    if (LLVMFuzzerInitialize) {
        int fakeArgc = 1;
        char** fakeArgv = argv;
        LLVMFuzzerInitialize(&fakeArgc, &fakeArgv);
    }
    g_crashFile = (startDir / ("replay-crash-" + std::filesystem::path(argv[0]).filename().string())).string();
    if (__sanitizer_set_death_callback)
        __sanitizer_set_death_callback(&KeepCurrent);
    for (const Input& in : corpus) {
        g_current = &in;
        LLVMFuzzerTestOneInput(in.data(), in.size());
    }
    Random rng(0x4B4F56415A4F5241ull);
    for (long i = 0; i < mutations; ++i) {
        Input in = corpus[std::size_t(i) % corpus.size()];
        Mutate(in, corpus, rng);
        g_current = &in;
        LLVMFuzzerTestOneInput(in.data(), in.size());
    }
    g_current = nullptr;
    std::printf("%zu inputs and %ld mutations ran clean\n", corpus.size(), mutations);
    return 0;
}
