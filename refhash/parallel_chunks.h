#pragma once
// Work cut into numbered chunks that several threads take in turn, so that a
// thread slowed down by other work on the machine takes fewer of them.

#include <cstdint>
#include <functional>

namespace refhash {

// Calls chunk(n) once for every n in 0 .. chunks - 1, on up to `threads`
// threads (0: one per processor the system reports), the calling thread
// among them, and returns when all calls have returned. Falls back to fewer
// threads, down to the calling one alone, if the system refuses to start more.
void runChunks(std::uint64_t chunks, unsigned threads, const std::function<void(std::uint64_t)>& chunk);

}  // namespace refhash
