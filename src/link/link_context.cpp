/*
 * Turns timer expiry into flags that the link's wait loops poll.
 */
#include "link/link_context.h"

#include "common/app_state.h"

namespace varnex {

void WireLinkTimers(LinkTimer& timer1, LinkTimer& timeOut, AppState& state) {
    // Captured by reference, so `state` must outlive both handlers.
    timer1.setHandler([&state] { state.DelayElapsed = true; });
    timeOut.setHandler([&state] { state.TimeoutElapsed = true; });
}

}  // namespace varnex
