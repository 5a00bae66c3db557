/*
 * Runs the exchange as a child process and watches it through its standard error. A reader thread
 * appends that output to a log under a mutex and wakes waiters as it grows. The constructor
 * returns once the WebSocket line is logged or the wait times out.
 */
#include "support/exchange.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

extern char** environ;

namespace kestrane::test {

ExchangeServer::ExchangeServer(const std::vector<std::string>& options) {
  std::vector<std::string> args = {KESTRANE_EXCHANGE_EXE, "--tcp=127.0.0.1:" + tcp_.str(),
                                   "--ws=127.0.0.1:" + ws_.str()};
  args.insert(args.end(), options.begin(), options.end());
  std::vector<char*> argv;
  // argv points into the strings of args, so args must not change from here until the spawn.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  int pipeFds[2];
  EXPECT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The duplicate loses the close-on-exec flag, so standard error is all the child keeps of the
  // pipe.
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
  EXPECT_EQ(posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  stderr_ = pipeFds[0];
  reader_ = std::thread([this] {
    char chunk[4096];
    for (;;) {
      const ssize_t n = ::read(stderr_, chunk, sizeof chunk);
      // Zero means that every write end is closed, normally because the child has ended.
      if (n <= 0) break;
      std::lock_guard lock(mutex_);
      log_.append(chunk, static_cast<std::size_t>(n));
      grown_.notify_all();
    }
  });
  EXPECT_TRUE(WaitForLog("listening for ws")) << Log();
}

ExchangeServer::~ExchangeServer() {
  // The child must die first: the reader leaves its loop only at the end of the pipe, and join
  // waits for that.
  if (pid_ > 0) Stop(SIGKILL);
  reader_.join();
  ::close(stderr_);
}

std::string ExchangeServer::Log() {
  std::lock_guard lock(mutex_);
  return log_;
}

bool ExchangeServer::WaitForLog(const std::string& text, int ms) {
  std::unique_lock lock(mutex_);
  return grown_.wait_for(lock, std::chrono::milliseconds(ms),
                         [&] { return log_.find(text) != std::string::npos; });
}

long ExchangeServer::ResidentKb() const {
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  std::string word;
  while (status >> word) {
    if (word == "VmRSS:") {
      long kb = 0;
      status >> kb;
      return kb;
    }
  }
  return -1;
}

int ExchangeServer::Stop(int signal) {
  if (pid_ <= 0) return -1;
  ::kill(pid_, signal);
  int status = 0;
  for (int waited = 0; ::waitpid(pid_, &status, WNOHANG) == 0; waited += 10) {
    if (waited >= 10000) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      break;
    }
    ::usleep(10000);
  }
  // Makes a second Stop return -1 and the destructor skip its kill.
  pid_ = -1;
  // A child ended by SIGKILL, signal 9, gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace kestrane::test
