// Measures the file cipher against the floor of any program that must read
// and write every byte: `dd bs=128K` copying the same file through user
// space into a new file. Both run on one file per size, alternating, after one
// warm-up each so that the file sits in the page cache for both; the output of
// each is removed before every run (an existing output costs the file system
// a writeback that hides the real difference). The report is the median of
// each, their ratio, and the cost of replacing an existing output, which the
// cipher syncs to disk before and after the rename.
//
// Usage: cipher_bench [--runs N] [--gib] [directory]: the files go to a fresh
// folder inside directory (default: the temporary directory); 64 and 256 MiB,
// and 1 GiB too with --gib; 7 runs by default.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "cripton.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

void writeBigFile(const fs::path& path, std::size_t size) {
    std::mt19937_64 engine(42);
    std::vector<std::uint64_t> block((std::size_t{1} << 20) / sizeof(std::uint64_t));
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    for (std::size_t done = 0; done < size; done += block.size() * sizeof(block[0])) {
        for (auto& word : block) {
            word = engine();
        }
        file.write(reinterpret_cast<const char*>(block.data()),
                   static_cast<std::streamsize>(block.size() * sizeof(block[0])));
    }
}

// Seconds taken by `dd if=big of=copy bs=128K` into a new file, run without a
// shell.
double timeDd(const fs::path& dir) {
    fs::remove(dir / "copy");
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

// Seconds taken by encrypt_file on the same file, into a new output unless
// replacing.
double timeCipher(const fs::path& dir, bool replacing) {
    if (!replacing) {
        fs::remove(dir / "out");
    } else if (!fs::exists(dir / "out")) {
        std::ofstream(dir / "out") << "old";
    }
    const auto start = Clock::now();
    const cripton::Status status =
        cripton::encrypt_file((dir / "big").string(), (dir / "out").string(), "Zentrocalc");
    const std::chrono::duration<double> took = Clock::now() - start;
    if (!status) {
        std::cout << "encrypt_file failed: reason " << static_cast<int>(status.reason) << "\n";
        std::exit(1);
    }
    return took.count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

void measure(const fs::path& dir, std::size_t mebibytes, int runs) {
    writeBigFile(dir / "big", mebibytes << 20);
    timeDd(dir);
    timeCipher(dir, false);
    std::vector<double> dd;
    std::vector<double> cipher;
    for (int i = 0; i < runs; ++i) {
        // Alternate the order so neither always runs on a freshly busy disk.
        if (i % 2 == 0) {
            dd.push_back(timeDd(dir));
            cipher.push_back(timeCipher(dir, false));
        } else {
            cipher.push_back(timeCipher(dir, false));
            dd.push_back(timeDd(dir));
        }
    }
    fs::remove(dir / "copy");
    std::vector<double> replacing;
    for (int i = 0; i < runs; ++i) {
        replacing.push_back(timeCipher(dir, true));
    }
    const double ddMedian = median(dd);
    const double cipherMedian = median(cipher);
    const double replacingMedian = median(replacing);
    std::printf("%zu MiB, median of %d runs\n", mebibytes, runs);
    std::printf("  dd bs=128K, new file        %8.1f ms\n", ddMedian * 1000);
    std::printf("  encrypt_file, new output    %8.1f ms\n", cipherMedian * 1000);
    std::printf("  ratio                       %8.2f (goal at most 1.0)\n",
                cipherMedian / ddMedian);
    std::printf("  encrypt_file, replacing     %8.1f ms (syncing costs %.1f ms)\n",
                replacingMedian * 1000, (replacingMedian - cipherMedian) * 1000);
    fs::remove(dir / "out");
    fs::remove(dir / "big");
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 7;
    bool gibibyte = false;
    fs::path parent = fs::temp_directory_path();
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--gib") == 0) {
            gibibyte = true;
        } else {
            parent = argv[i];
        }
    }
    // A fresh folder of its own, so no file of anyone else is touched.
    std::string pattern = (parent / "cipher-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::cout << "cannot create a folder in " << parent << "\n";
        return 1;
    }
    const fs::path dir = pattern;
    std::vector<std::size_t> sizes = {64, 256};
    if (gibibyte) {
        sizes.push_back(1024);
    }
    for (std::size_t mebibytes : sizes) {
        measure(dir, mebibytes, runs);
    }
    fs::remove_all(dir);
    return 0;
}
