// A fresh directory per test, removed afterwards, with whole-file helpers.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace norvane::testing {

class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp swaps the trailing XXXXXX in place for a unique suffix and creates the directory,
    // which is why the pattern is a writable std::string handed over through data(); a null return
    // fails the setup.
    std::string pattern = (std::filesystem::temp_directory_path() / "norvane-transform-XXXXXX");
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  // remove_all takes the directory down with every file the test left in it, so each test starts
  // from an empty folder.
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string PathOf(std::string_view name) const { return (dir_ / name).string(); }

  void WriteFile(std::string_view name, std::string_view bytes) const {
    std::ofstream(PathOf(name), std::ios::binary).write(bytes.data(), bytes.size());
  }
  std::string ReadFile(std::string_view name) const {
    std::ifstream in(PathOf(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  bool Exists(std::string_view name) const { return std::filesystem::exists(dir_ / name); }
  // Counts direct entries only: directory_iterator does not descend into subdirectories and never
  // yields "." or "..".
  std::size_t EntryCount() const {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir_),
                                                  std::filesystem::directory_iterator()));
  }

  std::filesystem::path dir_;
};

}  // namespace norvane::testing
