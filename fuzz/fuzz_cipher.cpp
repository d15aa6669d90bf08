// Fuzz target for the file cipher, on real files in a temporary directory.
// Input: one mode byte (bit 0: the output is the input file itself; bit 1: an
// output file exists beforehand; bit 2: decrypt instead of encrypt), the key up
// to the first newline, then the file's bytes.
//
// Whatever happens, nothing is printed, no failure may pass for success and
// nothing may be lost: done means the output holds exactly the input XOR the
// key, the key is letters only, and the input is untouched unless it is the
// output; on a failure an existing output (or the input named twice) keeps
// its bytes, and a key that is not all letters is the reason given.
#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cripton.h"
#include "file_bytes.h"
#include "fuzz_support.h"

namespace fs = std::filesystem;

using filebytes::readFile;
using filebytes::writeFile;

namespace {

const char* const kOldOutput = "contenuto precedente\n";

const fs::path& workDirectory() {
    static const fs::path dir = [] {
        std::string pattern = (fs::temp_directory_path() / "zentrocalc-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            fuzzsupport::fail("cannot create a temporary directory");
        }
        return fs::path(pattern);
    }();
    return dir;
}

// The directory goes when the fuzzer exits normally; a crash leaves it in
// the temporary folder, which is where it belongs then.
void removeWorkDirectory() {
    std::error_code ignored;
    fs::remove_all(workDirectory(), ignored);
}

bool isLetterKey(const std::string& key) {
    for (char ch : key) {
        const unsigned char byte = static_cast<unsigned char>(ch);
        if (byte > 127 || !std::isalpha(byte)) {
            return false;
        }
    }
    return !key.empty();
}

std::string xorWithKey(const std::string& content, const std::string& key) {
    std::string result = content;
    for (std::size_t i = 0; i < result.size(); ++i) {
        result[i] = static_cast<char>(result[i] ^ key[i % key.size()]);
    }
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    workDirectory();
    std::atexit(removeWorkDirectory);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const unsigned mode = data[0];
    const bool sameFile = mode & 1;
    const bool outputExists = mode & 2;
    const bool decrypt = mode & 4;
    const auto [key, content] =
        fuzzsupport::splitFirstLine(fuzzsupport::asText(data + 1, size - 1));

    const fs::path input = workDirectory() / "ingresso.dat";
    const fs::path output = sameFile ? input : workDirectory() / "uscita.dat";
    std::error_code ignored;
    fs::remove(workDirectory() / "uscita.dat", ignored);
    writeFile(input, content);
    if (outputExists && !sameFile) {
        writeFile(output, kOldOutput);
    }

    std::ostringstream printed;
    cripton::Status status;
    {
        fuzzsupport::CoutRedirect redirect(printed.rdbuf());
        status = decrypt ? cripton::decrypt_file(input.string(), output.string(), key)
                         : cripton::encrypt_file(input.string(), output.string(), key);
    }
    fuzzsupport::require(printed.str().empty(), "the cipher printed");
    const bool success = status.ok();
    if (success) {
        fuzzsupport::require(isLetterKey(key), "success with a key that is not all letters");
        fuzzsupport::require(readFile(output) == xorWithKey(content, key),
                             "the output is not the input XOR the key");
        fuzzsupport::require(sameFile || readFile(input) == content, "the input was changed");
    } else {
        fuzzsupport::require(isLetterKey(key) || status.reason == cripton::Reason::kBadKey,
                             "a key that is not all letters refused for another reason");
        fuzzsupport::require(readFile(input) == content, "a failed run changed the input");
        fuzzsupport::require(sameFile || !outputExists || readFile(output) == kOldOutput,
                             "a failed run changed the existing output");
    }
    return 0;
}
