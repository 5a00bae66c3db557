/*
 * Runs an X server as a child process and learns its display number through a pipe. The
 * constructor finds the binary, forks, and blocks until the child has reported a number or failed;
 * the destructor terminates the child and reaps it.
 */
#include "support/xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace kestrane::test {

namespace {

std::string XvfbPath() {
  for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
    if (::access((std::string(dir) + "/Xvfb").c_str(), X_OK) == 0)
      return std::string(dir) + "/Xvfb";
  }
  return {};
}

}  // namespace

bool Xvfb::Installed() { return !XvfbPath().empty(); }

bool HasTool(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

Xvfb::Xvfb() {
  const std::string xvfb = XvfbPath();
  if (xvfb.empty()) {
    reason_ = "Xvfb is not installed";
    return;
  }
  int fds[2];
  if (::pipe(fds) != 0) {
    reason_ = "no pipe for Xvfb";
    return;
  }
  server_ = ::fork();
  if (server_ == 0) {
    ::close(fds[0]);
    // Quiet, and gone with the test program even if that crashes.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 1);
    ::dup2(null, 2);
    const std::string fd = std::to_string(fds[1]);
    // Xvfb picks a free display number and writes it to the pipe.
    ::execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-noreset", "-screen", "0",
            "1280x1024x24", "-nolisten", "tcp", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  // The parent's write end is closed by now, so a child that dies early gives end of file here and
  // the wait ends at once. The 20 seconds apply to each byte, not to the whole number.
  std::string number;
  pollfd pfd{fds[0], POLLIN, 0};
  char c = 0;
  while (::poll(&pfd, 1, 20000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(fds[0]);
  if (number.empty()) {
    reason_ = "Xvfb did not start";
    return;
  }
  display_ = ":" + number;
}

Xvfb::~Xvfb() {
  // server_ is -1 if fork was not reached or failed, and kill with -1 would signal every process
  // the user may signal.
  if (server_ > 0) {
    ::kill(server_, SIGTERM);
    ::waitpid(server_, nullptr, 0);
  }
}

}  // namespace kestrane::test
