// The one way a tool reports failure: a Result holds either the value it
// computed or the reason it could not. Each module names its own reasons in an
// enumeration of its header; only the handlers in main turn a reason into the
// Italian message the user reads, so no tool ever prints. A tool that computes
// nothing on success returns a Status.
//
// Header only: the type is a template, and there is nothing to compile apart.
#pragma once

#include <optional>
#include <utility>
#include <variant>

namespace outcome {

template <typename Value, typename Reason>
struct Result {
    // Set on success; empty on failure.
    std::optional<Value> value;
    // Why the tool failed; meaningful only while value is empty.
    Reason reason{};

    bool ok() const {
        return value.has_value();
    }
    explicit operator bool() const {
        return ok();
    }
};

// A Result with nothing to carry on success.
template <typename Reason>
using Status = Result<std::monostate, Reason>;

template <typename Reason, typename Value>
Result<Value, Reason> success(Value value) {
    return Result<Value, Reason>{std::optional<Value>(std::move(value)), Reason{}};
}

template <typename Reason>
Status<Reason> done() {
    return Status<Reason>{std::optional<std::monostate>(std::monostate{}), Reason{}};
}

template <typename Value, typename Reason>
Result<Value, Reason> failure(Reason reason) {
    return Result<Value, Reason>{std::nullopt, reason};
}

}  // namespace outcome
