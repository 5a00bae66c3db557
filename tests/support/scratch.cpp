/*
 * Makes a directory for each test, and removes it afterwards unless the test failed.
 */
#include "support/scratch.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <iostream>

namespace kestrane::test {

namespace {

// kestrane-<suite>-<test>-, with the parts a file name cannot hold as '_'.
std::string Prefix() {
  std::string name = "kestrane-";
  // Null when no test is running; the name is then just the bare prefix.
  if (const auto* test = ::testing::UnitTest::GetInstance()->current_test_info()) {
    name += std::string(test->test_suite_name()) + "-" + test->name() + "-";
  }
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  return name;
}

}  // namespace

ScratchDir::ScratchDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / (Prefix() + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "cannot make a directory " << pattern;
    return;
  }
  // mkdtemp has replaced the six X's in place, so pattern now holds the real path.
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  // Steps out of the directory before it is removed.
  if (!before_.empty()) std::filesystem::current_path(before_);
  if (path_.empty()) return;
  if (::testing::Test::HasFailure()) {
    std::cerr << "kept " << path_.string() << "\n";
    return;
  }
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void ScratchDir::MakeCurrent() {
  // Only the first call records the old directory, so a repeated call can't overwrite it.
  if (before_.empty()) before_ = std::filesystem::current_path();
  std::filesystem::current_path(path_);
}

}  // namespace kestrane::test
