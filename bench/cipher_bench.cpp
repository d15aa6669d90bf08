// Measures the file cipher against the floor of any program that must read
// and write every byte: `dd bs=128K` copying the same file through user
// space. Both run side by side on one 256 MiB file, alternating, after one
// warm-up each so that the file sits in the page cache for both; the report
// is the median of each and their ratio.
//
// Usage: cipher_bench [directory [runs]]: the files go to a fresh folder
// inside directory (default: the temporary directory); 7 runs by default.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cripton.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kFileSize = std::size_t{256} << 20;

void writeBigFile(const fs::path& path) {
    std::mt19937_64 engine(42);
    std::vector<std::uint64_t> block((std::size_t{1} << 20) / sizeof(std::uint64_t));
    std::ofstream file(path, std::ios::binary);
    for (std::size_t done = 0; done < kFileSize; done += block.size() * sizeof(block[0])) {
        for (auto& word : block) {
            word = engine();
        }
        file.write(reinterpret_cast<const char*>(block.data()),
                   static_cast<std::streamsize>(block.size() * sizeof(block[0])));
    }
}

// Seconds taken by `dd if=big of=copy bs=128K`, run without a shell.
double timeDd(const fs::path& dir) {
    const std::string in = "if=" + (dir / "big").string();
    const std::string out = "of=" + (dir / "copy").string();
    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execlp("dd", "dd", in.c_str(), out.c_str(), "bs=128K", "status=none",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    const std::chrono::duration<double> took = Clock::now() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::cout << "dd failed\n";
        std::exit(1);
    }
    return took.count();
}

// Seconds taken by encrypt_file on the same file; its message is swallowed.
double timeCipher(const fs::path& dir) {
    std::ostringstream sink;
    std::streambuf* console = std::cout.rdbuf(sink.rdbuf());
    const auto start = Clock::now();
    cripton::encrypt_file((dir / "big").string(), (dir / "out").string(), "Zentrocalc");
    const std::chrono::duration<double> took = Clock::now() - start;
    std::cout.rdbuf(console);
    if (sink.str() != "File processato correttamente.\n\n") {
        std::cout << "encrypt_file failed: " << sink.str();
        std::exit(1);
    }
    return took.count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    // A fresh folder of its own, so no file of anyone else is touched.
    const fs::path parent = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
    std::string pattern = (parent / "cipher-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::cout << "cannot create a folder in " << parent << "\n";
        return 1;
    }
    const fs::path dir = pattern;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;

    writeBigFile(dir / "big");
    timeDd(dir);
    timeCipher(dir);
    std::vector<double> dd;
    std::vector<double> cipher;
    for (int i = 0; i < runs; ++i) {
        // Alternate the order so neither always runs on a freshly busy disk.
        if (i % 2 == 0) {
            dd.push_back(timeDd(dir));
            cipher.push_back(timeCipher(dir));
        } else {
            cipher.push_back(timeCipher(dir));
            dd.push_back(timeDd(dir));
        }
    }
    const double ddMedian = median(dd);
    const double cipherMedian = median(cipher);
    std::printf("256 MiB, median of %d runs\n", runs);
    std::printf("  dd bs=128K    %8.1f ms\n", ddMedian * 1000);
    std::printf("  encrypt_file  %8.1f ms\n", cipherMedian * 1000);
    std::printf("  ratio         %8.2f (goal at most 1.3, aim 1.1)\n", cipherMedian / ddMedian);

    fs::remove_all(dir);
    return 0;
}
