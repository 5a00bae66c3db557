#pragma once
// The build's kestrane-exchange, listening on two reserved loopback ports
// (TCP and WebSocket) for as long as the object lives; its standard error
// is collected as it comes.
#include <sys/types.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/net.h"

namespace kestrane::test {

class ExchangeServer {
 public:
  // Starts it with `options` after --tcp= and --ws=, and waits until it
  // listens on both.
  explicit ExchangeServer(const std::vector<std::string>& options = {});
  ~ExchangeServer();  // killed if still running
  ExchangeServer(const ExchangeServer&) = delete;
  ExchangeServer& operator=(const ExchangeServer&) = delete;

  int tcp_port() const { return tcp_.port(); }
  int ws_port() const { return ws_.port(); }
  pid_t pid() const { return pid_; }

  // What it wrote to standard error so far.
  std::string Log();
  // Waits until its standard error holds `text`; false after `ms`.
  bool WaitForLog(const std::string& text, int ms = 10000);
  // Its resident memory, in KiB.
  long ResidentKb() const;
  // Sends it `signal` and waits for it to end (killed after 10 s): its
  // exit status, or 128 + the signal that ended it.
  int Stop(int signal);

 private:
  ReservedPort tcp_;
  ReservedPort ws_;
  pid_t pid_ = -1;
  int stderr_ = -1;
  std::mutex mutex_;
  std::condition_variable grown_;
  std::string log_;
  std::thread reader_;
};

}  // namespace kestrane::test
