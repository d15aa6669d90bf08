// The Italian words of every reason a tool gives for a failure, in one
// place: the handlers, the older contracts that print (the molar mass, the
// quadratic solver) and the command line all take them from here, so that
// no message is written twice. A reason that the user is told nothing about
// (a stream that already failed, an input that ended) has the empty text.
#pragma once

#include <string>

#include "Charts.h"
#include "calculator.h"
#include "chemestyR.h"
#include "commandline.h"
#include "console.h"
#include "cripton.h"
#include "equation.h"
#include "expression.h"
#include "gencode.h"
#include "memory.h"

namespace messages {

// The calculators' reply to an answer they cannot use, and the text of every
// calculator reason but the division by zero.
constexpr const char* kInputError = "Errore";

// A division by zero, an undefined tangent and a power beyond double are
// named; every other calculator reason is the input error.
std::string text(calculator::Reason reason);

// A malformed expression, after "Risultato: ".
std::string text(expression::Reason reason);

// Each equation tool's reason, in place of a solution.
std::string text(equation::Reason reason);

// Each chemistry reason; culprit is the part of the formula that the molar
// mass refused (the symbol, or the count's digits).
std::string text(chemestyR::Reason reason, const std::string& culprit);

// Each reason the cipher gives no output.
std::string text(cripton::Reason reason);

// The random source's failure; nothing for a stream that failed.
std::string text(genpassword::Reason reason);

// A pie whose total is 0, a chart that memory has no room for; nothing for a
// stream that failed.
std::string text(Charts::Reason reason);

// A view that memory has no room for; nothing for a stream that failed.
std::string text(memoryh::Reason reason);

// Nothing: a code stops only when its stream failed.
std::string text(gencode::Reason reason);

// The input error for an answer that could not be read; nothing at the end
// of input.
std::string text(console::Reason reason);

// What the command line got wrong, naming the argument.
std::string text(const commandline::Mistake& mistake);

}  // namespace messages
