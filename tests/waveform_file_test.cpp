#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/bench_program.h"
#include "platform/linux/output_files/waveform_file.h"

const BenchProgram benchProgram{"waveform-file-test", false, false, nullptr, "", ""};

namespace {

namespace fs = std::filesystem;

// The save file's content: what it was asked to name and show.
bool writeSave(std::FILE* file, const std::string& dumpPath, std::uint64_t endNs, std::uint64_t usedLines)
{
    return std::fprintf(file, "%s %llu %llx\n", dumpPath.c_str(), static_cast<unsigned long long>(endNs),
                        static_cast<unsigned long long>(usedLines))
           > 0;
}

std::string contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

struct TempDir {
    TempDir()
    {
        char name[] = "/tmp/waveform_file_test.XXXXXX";
        EXPECT_NE(mkdtemp(name), nullptr);
        path = fs::canonical(name);
    }
    ~TempDir() { fs::remove_all(path); }
    fs::path path;
};

// A refused run leaves a file that was there byte for byte and removes one
// it made, whichever of the two existed.
TEST(WaveformFileTest, RefusedRunLeavesFilesAsTheyWere)
{
    struct Case {
        bool dumpThere;
        bool saveThere;
    };
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        TempDir dir;
        const fs::path dump = dir.path / "run.vcd";
        const fs::path save = dir.path / "run.vcd.gtkw";
        if (c.dumpThere) {
            put(dump, "old dump\n");
        }
        if (c.saveThere) {
            put(save, "old save\n");
        }
        WaveformFile file("--vcd", writeSave);
        ASSERT_TRUE(file.open(dump.string()));
        file.abandon();
        const std::string which = std::to_string(c.dumpThere) + std::to_string(c.saveThere);
        EXPECT_EQ(fs::exists(dump), c.dumpThere) << which;
        EXPECT_EQ(fs::exists(save), c.saveThere) << which;
        if (c.dumpThere) {
            EXPECT_EQ(contents(dump), "old dump\n") << which;
        }
        if (c.saveThere) {
            EXPECT_EQ(contents(save), "old save\n") << which;
        }
    }
}

// Begun, both are emptied; the save file names the dump whole and waits for
// the run's end, then shows it.
TEST(WaveformFileTest, BeginEmptiesBothAndTheEndRewritesTheSaveFile)
{
    TempDir dir;
    const fs::path dump = dir.path / "run.vcd";
    const fs::path save = dir.path / "run.vcd.gtkw";
    put(dump, std::string(100, 'x'));
    put(save, std::string(100, 'y'));
    // Named relative to where the run is.
    struct InDir {
        explicit InDir(const fs::path& dir) { fs::current_path(dir); }
        ~InDir() { fs::current_path(here); }
        fs::path here = fs::current_path();
    } inDir(dir.path);
    WaveformFile file("--vcd", writeSave);
    ASSERT_TRUE(file.open("run.vcd"));
    ASSERT_EQ(file.begin(), 0);
    EXPECT_EQ(contents(dump), "");
    EXPECT_EQ(contents(save), dump.string() + " 0 ffffffffffffffff\n");
    ASSERT_NE(file.stream(), nullptr);
    std::fputs("$end\n", file.stream());
    EXPECT_EQ(file.close(), 0);
    EXPECT_EQ(contents(dump), "$end\n");
    EXPECT_TRUE(file.rewriteSave(5000, 0x21));
    EXPECT_EQ(contents(save), dump.string() + " 5000 21\n");
}

// The save file goes only beside a regular file named as such: not beside
// a link to one, nor the null device, nor standard output.
TEST(WaveformFileTest, SaveFileOnlyBesideARegularFile)
{
    TempDir dir;
    put(dir.path / "real.vcd", "");
    fs::create_symlink(dir.path / "real.vcd", dir.path / "link.vcd");
    for (const fs::path& path : {dir.path / "link.vcd", fs::path("/dev/null")}) {
        WaveformFile file("--vcd", writeSave);
        ASSERT_TRUE(file.open(path.string())) << path;
        ASSERT_EQ(file.begin(), 0) << path;
        EXPECT_EQ(file.close(), 0) << path;
        EXPECT_TRUE(file.rewriteSave(1, 1)) << path;
        EXPECT_FALSE(fs::exists(path.string() + ".gtkw")) << path;
    }
    EXPECT_FALSE(fs::exists(dir.path / "real.vcd.gtkw"));
}

// "-" is written through a descriptor of its own: closing the waveform
// leaves standard output open for the rest of the run.
TEST(WaveformFileTest, StandardOutputOutlivesTheWaveform)
{
    WaveformFile file("--vcd", writeSave);
    ASSERT_TRUE(file.open("-"));
    ASSERT_EQ(file.begin(), 0);
    ASSERT_NE(file.stream(), nullptr);
    EXPECT_NE(fileno(file.stream()), STDOUT_FILENO);
    EXPECT_EQ(file.close(), 0);
    EXPECT_GE(fcntl(STDOUT_FILENO, F_GETFD), 0);
}

// A dump that cannot be opened refuses the run and leaves no save file.
TEST(WaveformFileTest, UnwritableDumpIsRefusedWithoutASaveFile)
{
    TempDir dir;
    const fs::path dump = dir.path / "missing" / "run.vcd";
    WaveformFile file("--vcd", writeSave);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(file.open(dump.string()));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("waveform-file-test: --vcd: cannot write"), std::string::npos) << said;
    EXPECT_FALSE(fs::exists(dump.string() + ".gtkw"));
}

}  // namespace
