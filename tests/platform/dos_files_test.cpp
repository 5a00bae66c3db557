// The PC's file services in a directory others can write into: nothing that
// is not a regular file is read or replaced, no planted link is followed, and
// an update waits for another program's.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/pc.h"
#include "support/scratch.h"

namespace kestrane {
namespace {

namespace fs = std::filesystem;

class DosFiles : public ::testing::Test {
 protected:
  std::string At(const std::string& name) const { return scratch_.File(name); }
  static void Put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(scratch_.path()))
      names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  static std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
  }

  test::ScratchDir scratch_;
  Pc pc_{Clock::Kind::Virtual, 12 * 3600};
};

TEST_F(DosFiles, OnlyARegularFileCanBeReadAndNothingBlocks) {
  Put(At("plain"), "abc");
  Put(At("huge"), std::string(100000, 'x'));
  fs::create_symlink(At("plain"), At("link-to-plain"));
  ASSERT_EQ(::mkfifo(At("fifo").c_str(), 0644), 0);  // nobody ever writes into it
  fs::create_symlink(At("fifo"), At("link-to-fifo"));
  fs::create_directory(At("dir"));
  fs::create_symlink("/dev/zero", At("link-to-zero"));

  struct Case {
    std::string name;
    bool readable;
    std::size_t size;
  };
  const Case cases[] = {
      {At("plain"), true, 3},
      {At("link-to-plain"), true, 3},
      {At("huge"), true, Pc::kMaxFileRead},  // one DOS read at most
      {At("missing"), false, 0},
      {At("fifo"), false, 0},
      {At("link-to-fifo"), false, 0},
      {At("dir"), false, 0},
      {"/dev/zero", false, 0},
      {At("link-to-zero"), false, 0},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> read;
    EXPECT_EQ(pc_.ReadFile(c.name, read), c.readable) << c.name;
    if (c.readable) {
      EXPECT_EQ(read.size(), c.size) << c.name;
    }
  }
}

TEST_F(DosFiles, WriteFollowsNoLinkPlantedAtTheOldTemporaryName) {
  Put(At("target"), "keep me");
  fs::create_symlink(At("target"), At("FILE.tmp"));
  const mode_t mask = ::umask(022);
  ASSERT_TRUE(pc_.WriteFile(At("FILE"), Bytes("new")));
  ::umask(mask);
  EXPECT_EQ(Contents(At("target")), "keep me");
  EXPECT_EQ(Contents(At("FILE")), "new");
  // The mode a plain create gives, not a private temporary file's 0600.
  EXPECT_EQ(fs::status(At("FILE")).permissions(), fs::perms::owner_read | fs::perms::owner_write |
                                                      fs::perms::group_read |
                                                      fs::perms::others_read);
  // No temporary file stays behind.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"FILE", "FILE.tmp", "target"}));
}

TEST_F(DosFiles, WriteLeavesWhatIsNoRegularFileInPlace) {
  ASSERT_EQ(::mkfifo(At("fifo").c_str(), 0644), 0);
  fs::create_symlink(At("fifo"), At("link-to-fifo"));
  fs::create_symlink("/dev/null", At("link-to-null"));
  fs::create_directory(At("dir"));
  for (const std::string name : {"fifo", "link-to-fifo", "link-to-null", "dir"}) {
    const fs::file_status before = fs::symlink_status(At(name));
    EXPECT_FALSE(pc_.WriteFile(At(name), Bytes("x"))) << name;
    EXPECT_EQ(fs::symlink_status(At(name)).type(), before.type()) << name;
  }
  EXPECT_EQ(fs::read_symlink(At("link-to-null")), "/dev/null");
  EXPECT_FALSE(pc_.WriteFile("/dev/null", Bytes("x")));
  EXPECT_EQ(Entries(), (std::vector<std::string>{"dir", "fifo", "link-to-fifo", "link-to-null"}));

  // A link to a regular file is replaced by the file; its target is not
  // written through.
  Put(At("target"), "keep me");
  fs::create_symlink(At("target"), At("link-to-target"));
  ASSERT_TRUE(pc_.WriteFile(At("link-to-target"), Bytes("new")));
  EXPECT_FALSE(fs::is_symlink(At("link-to-target")));
  EXPECT_EQ(Contents(At("link-to-target")), "new");
  EXPECT_EQ(Contents(At("target")), "keep me");
}

TEST_F(DosFiles, UpdateReadsWhatTheLockHolderWroteBeforeItLetGo) {
  const std::string name = At("SCORES");
  // No file yet: the update is told so.
  bool wasMissing = false;
  ASSERT_TRUE(pc_.UpdateFile(name, [&](const std::vector<std::uint8_t>* present) {
    wasMissing = present == nullptr;
    return Bytes("first");
  }));
  EXPECT_TRUE(wasMissing);
  EXPECT_EQ(Contents(name), "first");

  // Another program holds the lock while it replaces the file.
  const int other = ::open((name + ".lock").c_str(), O_RDONLY);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  std::atomic<bool> updated{false};
  std::string seen;
  std::thread updater([&] {
    EXPECT_TRUE(pc_.UpdateFile(name, [&](const std::vector<std::uint8_t>* present) {
      updated = true;
      if (present) seen.assign(present->begin(), present->end());
      return Bytes(seen + "+mine");
    }));
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(updated);
  Put(name, "theirs");
  ::close(other);
  updater.join();
  EXPECT_EQ(seen, "theirs");
  EXPECT_EQ(Contents(name), "theirs+mine");
}

// Writing without the lock could undo the holder's update: a lock kept long
// is waited for, said once, and the update written once it is free.
TEST_F(DosFiles, ALockKeptLongIsWaitedForWithOneLine) {
  const std::string name = At("SCORES");
  const int other = ::open((name + ".lock").c_str(), O_RDONLY | O_CREAT, 0644);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  ::testing::internal::CaptureStderr();
  std::atomic<bool> written{false};
  std::thread updater([&] {
    written = pc_.UpdateFile(name, [](const std::vector<std::uint8_t>*) { return Bytes("mine"); });
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  EXPECT_FALSE(written);
  EXPECT_FALSE(std::filesystem::exists(name));
  ::close(other);
  updater.join();
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(written);
  EXPECT_EQ(Contents(name), "mine");
  const std::string line = "SCORES.lock is held by another program; waiting for it\n";
  ASSERT_NE(said.find(line), std::string::npos) << said;
  EXPECT_EQ(said.find(line), said.rfind(line)) << "said once: " << said;
}

// Something other than a regular file under the lock's name is neither
// opened nor passed over: the update is refused, and said.
TEST_F(DosFiles, ALockNameThatIsNoFileRefusesTheUpdate) {
  const std::string name = At("SCORES");
  ASSERT_EQ(::mkfifo((name + ".lock").c_str(), 0600), 0);
  ::testing::internal::CaptureStderr();
  const bool written =
      pc_.UpdateFile(name, [](const std::vector<std::uint8_t>*) { return Bytes("mine"); });
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(written);
  EXPECT_FALSE(std::filesystem::exists(name));
  EXPECT_NE(said.find("cannot write " + name + ": " + name + ".lock is not a regular file"),
            std::string::npos)
      << said;
}

}  // namespace
}  // namespace kestrane
