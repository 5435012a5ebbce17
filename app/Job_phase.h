// Runs one engine phase without blocking the user-interface thread: the engine call runs
// on a worker thread while the caller waits in a local event loop, so the window repaints,
// the busy indicator turns and Working Stop answers. A follower, called every few
// milliseconds on the user-interface thread, brings the rows up to date meanwhile.
#pragma once

#include <functional>

// `follow(call_ended)` is called on every tick and returns whether the follower has done
// all it will do; it is called at least once with true after the call has ended. Returns
// once the call has ended and `follow` has said so. If the application quits meanwhile,
// waits for the call only.
void RunEnginePhase(const std::function<void()>& call,
                    const std::function<bool(bool call_ended)>& follow);
