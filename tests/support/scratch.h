#pragma once
// A test's own directory for the files it writes. It is made fresh under the
// temporary folder with a name no other directory holds (mkdtemp), so runs side
// by side, of this build or of another, never share a file. It goes at the end
// of the test, and stays (named on standard error) when the test failed, to
// look at what the test left behind.
#include <filesystem>
#include <string>

namespace kestrane::test {

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The path of `name` inside it.
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  // Makes it the current directory (where the game keeps its files) until it
  // goes; the one before comes back then.
  void MakeCurrent();

 private:
  std::filesystem::path path_;
  std::filesystem::path before_;  // the current directory before MakeCurrent
};

}  // namespace kestrane::test
