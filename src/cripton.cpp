// Repeating-key XOR file cipher.
#include "cripton.h"

namespace cripton {

void encrypt_file(const std::string& /*input*/, const std::string& /*output*/,
                  const std::string& /*key*/) {}

void decrypt_file(const std::string& input, const std::string& output, const std::string& key) {
    encrypt_file(input, output, key);
}

}  // namespace cripton
