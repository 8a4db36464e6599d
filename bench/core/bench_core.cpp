// MD5 of one interactive frame and AES-256 of one sign-on body, ours beside OpenSSL's.
// OpenSSL's AES runs with its hardware path (AES-NI) switched off, so that both sides are
// table-driven software.
#include "core/Aes.h"
#include "core/CMD5.h"

#include "benchmain.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/md5.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kFrameBytes = 1024;
constexpr int kBodyBlocks = 11; // 176 bytes

std::vector<unsigned char> Bytes(size_t n)
{
    std::vector<unsigned char> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<unsigned char>(i * 131 + 7);
    return v;
}

void BM_Md5Frame_Kz(benchmark::State& state)
{
    const auto frame = Bytes(kFrameBytes);
    CMD5 md5;
    unsigned char digest[16];
    for (auto _ : state) {
        md5.Compute(frame.data(), kFrameBytes, digest, CMD5::kModeCompute);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * kFrameBytes);
}
BENCHMARK(BM_Md5Frame_Kz);

void BM_Md5Frame_OpenSSL(benchmark::State& state)
{
    const auto frame = Bytes(kFrameBytes);
    unsigned char digest[16];
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    const EVP_MD* md = EVP_md5();
    for (auto _ : state) {
        unsigned int len = 0;
        EVP_DigestInit_ex(ctx, md, nullptr);
        EVP_DigestUpdate(ctx, frame.data(), kFrameBytes);
        EVP_DigestFinal_ex(ctx, digest, &len);
        benchmark::DoNotOptimize(digest);
    }
    EVP_MD_CTX_free(ctx);
    state.SetBytesProcessed(state.iterations() * kFrameBytes);
}
BENCHMARK(BM_Md5Frame_OpenSSL);

void BM_Aes256Body_Kz(benchmark::State& state)
{
    const auto key = Bytes(32);
    const auto body = Bytes(16 * kBodyBlocks);
    std::vector<unsigned char> out(body.size());
    uint32_t schedule[kAesMaxScheduleWords];
    const int rounds = AesSetEncryptKey(schedule, key.data(), 256);
    for (auto _ : state) {
        for (int b = 0; b < kBodyBlocks; ++b)
            AesEncryptBlock(schedule, rounds, body.data() + 16 * b, out.data() + 16 * b);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * body.size());
}
BENCHMARK(BM_Aes256Body_Kz);

void BM_Aes256Body_OpenSSL(benchmark::State& state)
{
    const auto key = Bytes(32);
    const auto body = Bytes(16 * kBodyBlocks);
    std::vector<unsigned char> out(body.size() + 16);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_256_ecb(), nullptr, key.data(), nullptr);
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    for (auto _ : state) {
        int len = 0;
        EVP_EncryptUpdate(ctx, out.data(), &len, body.data(), static_cast<int>(body.size()));
        benchmark::DoNotOptimize(out.data());
    }
    EVP_CIPHER_CTX_free(ctx);
    state.SetBytesProcessed(state.iterations() * body.size());
}
BENCHMARK(BM_Aes256Body_OpenSSL);

// OpenSSL reads its CPU capability mask when libcrypto is loaded, before main runs, so the
// mask that switches AES-NI and carry-less multiply off only takes effect in a process that
// starts with it: set it and start this program again.
const bool g_registered = [] {
    kzbench::RunHooks hooks;
    hooks.beforeApplication = [](char** argv) {
        if (std::getenv("OPENSSL_ia32cap"))
            return;
        setenv("OPENSSL_ia32cap", "~0x200000200000000", 1);
        execv("/proc/self/exe", argv);
        // If the program cannot be started again, measure with the hardware path and say so.
        std::fprintf(stderr, "warning: OpenSSL's AES hardware path is still on\n");
    };
    return kzbench::Register(std::move(hooks));
}();

} // namespace
