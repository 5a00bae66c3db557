#pragma once
// A call placed at an exchange, where two callers of the same number are
// joined: it connects, sends "CALL <number>" and reads the exchange's status
// lines (WAITING, then CONNECT; or BUSY, TIMEOUT, ERROR and a hang-up). The
// status lines are read a byte at a time, so not one of the partner's bytes
// that follow them is taken from the socket: the joined socket goes to a
// stream line as it is. Nothing of the exchange's own reaches the UART.
#include <string>
#include <string_view>
#include <vector>

#include "platform/line/socket.h"

namespace kestrane {

class ExchangeCall {
 public:
  enum class State {
    Idle,     // no call
    Calling,  // connecting, or the request sent and not yet answered
    Waiting,  // the number has no partner yet
    Joined,   // the partner is there: Take the connection
    Busy,     // the number is in a call; hung up
    Refused,  // the exchange said no (time-out, error) or was none; hung up
    Lost,     // no connection, or it ended before an answer; hung up
  };

  ExchangeCall() = default;
  ~ExchangeCall() { HangUp(); }
  ExchangeCall(const ExchangeCall&) = delete;
  ExchangeCall& operator=(const ExchangeCall&) = delete;

  // Calls `number` at the exchange, trying its addresses in turn.
  void Start(const std::vector<SocketAddress>& exchange, std::string_view number);
  // Moves the call on without waiting; how it stands.
  State Progress();
  State state() const { return state_; }
  // The joined connection (non-blocking, without delay), handed over; the
  // call is Idle again.
  int Take();
  // Ends the call where it stands; Idle.
  void HangUp();
  // The socket to wake on while the exchange has yet to answer, or -1.
  int WaitHandle() const { return connecting_ ? -1 : fd_; }

  // The pause before a line calls again after a call that ended as `ended`:
  // an exchange out of reach is tried as often as a TCP line tries its
  // peer; one that answered (busy, refused) less often, so that a line left
  // calling a busy number keeps within the exchange's dial attempts a
  // minute.
  static long long RedialMillis(State ended);

 private:
  void Fail(State why);
  bool NextAddress();
  void SendRequest();
  void ReadStatus();

  State state_ = State::Idle;
  std::vector<SocketAddress> addresses_;
  std::size_t next_ = 0;
  int fd_ = -1;
  bool connecting_ = false;
  long long started_ = 0;
  std::string request_;  // what is still to be sent of it
  std::string status_;   // the status line read so far
};

// A number as the exchange takes it: 1 to 20 decimal digits.
bool IsExchangeNumber(std::string_view text);
// The addresses of an exchange's "HOST:PORT".
bool ResolveExchange(std::string_view hostPort, std::vector<SocketAddress>& addresses,
                     std::string& error);

}  // namespace kestrane
