// SPDX-License-Identifier: GPL-2.0-or-later
// Measures what tape64 needs for a long TAP image: about 100 MB of generated
// tapes one after the other (a program of 40000 bytes each, full leaders,
// pauses between them), analysed and converted by the built tool as its own
// process. Prints the time and the peak memory (resident set) of each run.
// Usage: bench_tap_memory [folder for the temporary files]
#include "rom_tape_encoder.h"
#include "tap_image.h"
#include "tap_pulses.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

using namespace c64::tape64;
namespace fs = std::filesystem;

constexpr std::uint64_t kTargetBytes = 100'000'000;

std::vector<std::uint8_t> oneTape(std::uint32_t seed) {
    RomTapeEncoder encoder;
    TapeProgram program;
    program.name = c64Name("PROGRAM " + std::to_string(seed));
    program.start = 0x0801;
    program.type = 1;
    std::uint32_t x = seed;
    for (int i = 0; i < 40000; ++i) {
        x = x * 1103515245u + 12345u;
        program.data.push_back(static_cast<std::uint8_t>(x >> 16));
    }
    encoder.addProgram(program);
    encoder.addPause(2.0);
    return version1Data(encoder.pulses());
}

// The data sections of generated tapes under one header.
std::uint64_t writeLongTap(const fs::path& path) {
    std::ofstream out(path, std::ios::binary);
    out.write(std::string(c64::tap::kHeaderSize, '\0').data(), c64::tap::kHeaderSize);
    std::uint64_t length = 0;
    for (std::uint32_t seed = 1; length < kTargetBytes; ++seed) {
        const std::vector<std::uint8_t> data = oneTape(seed);
        out.write(reinterpret_cast<const char*>(data.data()),
                  static_cast<std::streamsize>(data.size()));
        length += data.size();
    }
    const auto header = c64::tap::header(static_cast<std::uint32_t>(length));
    out.seekp(0);
    out.write(reinterpret_cast<const char*>(header.data()),
              static_cast<std::streamsize>(header.size()));
    return length + c64::tap::kHeaderSize;
}

struct Measured {
    double seconds = 0;
    double peakMb = 0;
    int status = -1;
};

// Runs tape64 as a child process with its output going nowhere.
Measured runTool(const std::vector<std::string>& args) {
    std::vector<std::string> all = {TAPE64_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    Measured m;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return m;
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
    m.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path folder = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
    const fs::path input = folder / "bench_tap_memory_in.tap";
    const fs::path output = folder / "bench_tap_memory_out.tap";
    const double inputMb = static_cast<double>(writeLongTap(input)) / 1e6;
    std::printf("tape64 on a TAP image of %.1f MB (generated tapes one after the other):\n",
                inputMb);
    const Measured analysed = runTool({"-i:" + input.string()});
    std::printf("  analysis:   %.2f s, peak memory %.0f MB (%.2f x the input)%s\n",
                analysed.seconds, analysed.peakMb, analysed.peakMb / inputMb,
                analysed.status == 0 ? "" : ", FAILED");
    const Measured converted = runTool({"-i:" + input.string(), "-y", "-or:" + output.string()});
    std::printf("  conversion: %.2f s, peak memory %.0f MB (%.2f x the input)%s\n",
                converted.seconds, converted.peakMb, converted.peakMb / inputMb,
                converted.status == 0 ? "" : ", FAILED");
    std::error_code ignored;
    fs::remove(input, ignored);
    fs::remove(output, ignored);
    return analysed.status == 0 && converted.status == 0 ? 0 : 1;
}
