// Two-stack expression evaluator.
#include "expression.h"

namespace expression {

std::optional<double> parseExpression(std::string /*text*/) {
    return std::nullopt;
}

}  // namespace expression
