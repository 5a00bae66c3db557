#include "platform/headless.h"

#include <poll.h>

#include <vector>

#include "platform/pc.h"

namespace kestrane {

void WaitForHandles(Micros micros, std::span<const int> handles) {
  if (micros <= 0) return;
  std::vector<pollfd> fds;
  for (int h : handles) fds.push_back({h, POLLIN, 0});
#ifdef __EMSCRIPTEN__
  // A browser's page cannot sleep here: only the web host's wait yields.
  ::poll(fds.data(), fds.size(), 0);
#else
  timespec ts{static_cast<time_t>(micros / 1000000), static_cast<long>(micros % 1000000) * 1000};
  ::ppoll(fds.data(), fds.size(), &ts, nullptr);
#endif
}

void HeadlessHost::Wait(Pc& pc, Micros deadline, std::span<const int> handles) {
  WaitForHandles(deadline - pc.clock().HostNow(), handles);
}

}  // namespace kestrane
