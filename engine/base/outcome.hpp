#pragma once

#include "engine/base/text.hpp"

#include <utility>

namespace dz {

// What a step came to: success, or why it failed, worded for the user.
class Outcome {
  public:
    static Outcome success() { return Outcome(); }
    static Outcome failure(Text reason) { return Outcome(std::move(reason)); }

    bool ok() const { return !failed_; }
    // Empty on success.
    const Text& reason() const { return reason_; }

  private:
    Outcome() = default;
    explicit Outcome(Text reason) : failed_(true), reason_(std::move(reason)) {}
    bool failed_ = false;
    Text reason_;
};

} // namespace dz
