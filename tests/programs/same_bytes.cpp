#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <numeric>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

void throwOutOfRange(const std::vector<int>& values)
{
    static_cast<void>(values.at(values.size()));
}

}  // namespace

// A bench program for the test that the bare PC runs the same C++ as Linux:
// formatting with <iomanip>, strings, vectors, a double, an exception, the
// text file named by argv[1] read with std::ifstream, and a std::uint8_t
// inserted as the character it is. Its output is the same on every host.
// With a second argument "write", it also tries to open the file for
// appending and says what came of it; with "throw", it ends by an
// exception nobody catches.
int runSameBytes(int argc, char** argv, char**)
{
    std::cout << std::hex << std::uppercase << std::setfill('0') << "hex " << std::setw(4) << 0x2A << ' '
              << std::setw(2) << 255 << std::dec << std::setfill(' ') << " width [" << std::setw(6) << -42 << "]\n";

    std::vector<int> values{3, 1, 4, 1, 5, 9, 2, 6};
    const std::string joined = std::accumulate(values.begin() + 1, values.end(), std::to_string(values[0]),
                                               [](std::string text, int v) { return text + ',' + std::to_string(v); });
    std::cout << "vector " << values.size() << " [" << joined << "]\n";

    // volatile: computed by the program as it runs, not by the compiler.
    volatile double numerator = 22.0;
    const double ratio = numerator / 7.0;
    std::cout << "double " << std::fixed << std::setprecision(6) << ratio << ' ' << std::scientific
              << std::setprecision(3) << ratio * 1e10 << std::defaultfloat << ' ' << 0.1 + 0.2 << '\n';

    try {
        throwOutOfRange(values);
        std::cout << "no exception\n";
    } catch (const std::out_of_range&) {
        std::cout << "caught std::out_of_range\n";
    }

    std::cout << "uint8_t [" << std::uint8_t{65} << "] [" << std::uint8_t{255} << "] [" << +std::uint8_t{255} << "]\n";

    if (argc < 2) {
        std::cout << "no file named\n";
        return 2;
    }
    std::ifstream file(argv[1]);
    if (!file) {
        std::cout << "cannot open the file\n";
        return 1;
    }
    std::string line;
    int number = 0;
    while (std::getline(file, line)) {
        std::cout << "line " << ++number << ": " << std::quoted(line) << '\n';
    }
    std::cout << "file lines " << number << '\n';
    // Asked for only where the file must stay as it is: the boot medium;
    // and an exception nobody catches, which ends the program as abort does.
    if (argc > 2 && std::string_view(argv[2]) == "throw") {
        throw std::runtime_error("thrown on purpose");
    }
    if (argc > 2 && std::string_view(argv[2]) == "write") {
        std::ofstream written(argv[1], std::ios::app);
        std::cout << "write: " << (written ? "opened" : std::strerror(errno)) << '\n';
    }
    return 0;
}
