#include "platform/headless.h"

#include <poll.h>

#include <vector>

#include "platform/pc.h"

namespace kestrane {

void WaitForHandles(Micros micros, std::span<const int> handles, const sigset_t* during) {
  if (micros <= 0) return;
  std::vector<pollfd> fds;
  for (int h : handles) fds.push_back({h, POLLIN, 0});
#ifdef __EMSCRIPTEN__
  // A browser's page cannot sleep here: only the web host's wait yields.
  ::poll(fds.data(), fds.size(), 0);
  (void)during;
#else
  timespec ts{static_cast<time_t>(micros / 1000000), static_cast<long>(micros % 1000000) * 1000};
  ::ppoll(fds.data(), fds.size(), &ts, during);
#endif
}

void HeadlessHost::Wait(Pc& pc, Micros deadline, std::span<const int> handles) {
  // The quit signals are held from the look at them until the sleep lets
  // them in: one that comes in between ends the sleep rather than waiting
  // out its whole length (up to a minute in an idle menu).
  sigset_t quit;
  sigset_t open;
  sigemptyset(&quit);
  for (const int signal : kQuitSignals) sigaddset(&quit, signal);
  pthread_sigmask(SIG_BLOCK, &quit, &open);
  if (!pc.QuitSignalWaiting()) WaitForHandles(deadline - pc.clock().HostNow(), handles, &open);
  pthread_sigmask(SIG_SETMASK, &open, nullptr);
}

}  // namespace kestrane
