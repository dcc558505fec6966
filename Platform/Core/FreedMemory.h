#pragma once

namespace pt::FreedMemory {

// Asks the allocator to hand back to the system the memory it keeps free. glibc keeps what a
// thread frees in that thread's arena for its next allocations, and with many threads (network,
// database, image decoding, the global queue) a long sync leaves most of the resident memory
// free in the arenas. The trim walks every arena under its lock, so it runs on the global
// queue, never on the caller's thread; a request made while one waits to start joins it.
void returnToSystem();

// The same on the calling thread; answers whether memory was given back. For benchmarks.
bool returnToSystemNow();

} // namespace pt::FreedMemory
