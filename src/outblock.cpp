// The output block shared by the history view and the charts.
#include "outblock.h"

namespace outblock {

void emit(Block& block) {
    if (block.used > 0 && !block.failed) {
        block.out.write(block.bytes, static_cast<std::streamsize>(block.used));
        block.failed = !block.out;
    }
    block.used = 0;
}

}  // namespace outblock
