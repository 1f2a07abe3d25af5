// Runs a piece of library code that is expected to end the run and hands back the
// FatalError it raised, so a test can check the text and the stream.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "sequence/FatalError.hpp"

namespace pelorine::test {

template <typename Action>
std::optional<FatalError> fatalErrorOf(Action&& action) {
  try {
    std::forward<Action>(action)();
  } catch (const FatalError& error) {
    return error;
  }
  return std::nullopt;
}

#define EXPECT_FATAL(action, text, where)                                \
  do {                                                                  \
    const auto fatal = ::pelorine::test::fatalErrorOf([&] { action; }); \
    ASSERT_TRUE(fatal.has_value()) << "no FatalError";                  \
    EXPECT_EQ(fatal->message(), text);                                  \
    EXPECT_EQ(fatal->stream(), where);                                  \
  } while (false)

}  // namespace pelorine::test
