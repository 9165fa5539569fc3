#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

// Passes per second of the echo pass on the simulated board: booted on the
// bare PC (echo-test.elf with board=sim, in QEMU, which emulates the
// processor here: no KVM) against the Linux host's echo-test. Each side
// runs the program to few passes and to many, port A fixed and no console;
// the passes between the two over the time between them leave each start-up
// (QEMU's boot, the process's) out. Paths come from the build:
// RUN_QEMU, ECHO_TEST_ELF, ECHO_TEST.

extern char** environ;

namespace {

constexpr long fewPasses = 1000;

// Each side's rate, for the line after the table.
double bareRate = 0;
double linuxRate = 0;

// Runs the command to its end; its wall-clock time, or a negative one when
// it failed.
double secondsToRun(const std::vector<std::string>& words)
{
    std::vector<char*> argv;
    for (const std::string& word : words) {
        argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int error = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (error != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return -1;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One iteration: the time of `many - fewPasses` passes, start-up left out.
void passesBetween(benchmark::State& state, std::vector<std::string> (*command)(long passes), double& rate)
{
    const long many = state.range(0);
    double seconds = 0;
    for (auto _ : state) {
        const double few = secondsToRun(command(fewPasses));
        const double all = secondsToRun(command(many));
        if (few < 0 || all < 0 || all <= few) {
            state.SkipWithError("a run failed, or the many passes took no longer than the few");
            return;
        }
        state.SetIterationTime(all - few);
        seconds += all - few;
    }
    rate = static_cast<double>(many - fewPasses) * static_cast<double>(state.iterations()) / seconds;
    state.counters["passes/s"] = rate;
}

std::vector<std::string> bareCommand(long passes)
{
    return {RUN_QEMU, "--image", ECHO_TEST_ELF, "--append", "board=sim port-a=0x41 passes=" + std::to_string(passes),
            "--no-display", "--serial", "none", "--until", "halt", "--timeout", "600"};
}

std::vector<std::string> linuxCommand(long passes)
{
    return {ECHO_TEST, "--console", "none", "--port-a", "0x41", "--passes", std::to_string(passes)};
}

void BareSimPasses(benchmark::State& state)
{
    passesBetween(state, bareCommand, bareRate);
}
BENCHMARK(BareSimPasses)->Arg(300000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void LinuxSimPasses(benchmark::State& state)
{
    passesBetween(state, linuxCommand, linuxRate);
}
BENCHMARK(LinuxSimPasses)->Arg(30000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (bareRate > 0 && linuxRate > 0) {
        std::printf("bare PC with board=sim in QEMU: %.0f passes/s; Linux, simulated board: %.0f passes/s; "
                    "Linux %.1fx faster\n",
                    bareRate, linuxRate, linuxRate / bareRate);
    }
    return 0;
}
