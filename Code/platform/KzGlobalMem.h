#pragma once
// Movable memory blocks that carry one message copy between windows and threads.
// A block is made in one thread and freed in another; every live block is counted so tests
// can prove that each receiver freed what it was handed.
#include "platform/KzTypes.h"

namespace kz {

// Allocates a block able to hold `size` bytes (negative or absurd sizes fail with null).
// The block is rounded up to a multiple of 8 with at least one spare byte, as a heap would.
HGLOBAL GlobalAlloc(long long size);
// A block of `size` bytes holding a copy of `data` (none when data is null) and a zero right
// after it, made ready before any other thread can reach it: what a post of a message copy
// needs, without a lock, size and unlock of its own.
HGLOBAL GlobalAllocCopy(const void* data, long long size);
// Locks the block and returns its address; null for a handle that is not a live block.
void* GlobalLock(HGLOBAL block);
// The same, and the block's allocated size in *size (0 when null is returned), for a receiver
// that checks what it reads against the block: one look-up instead of two.
void* GlobalLockSized(HGLOBAL block, std::size_t* size);
// Undoes one lock; false when the block was not locked or is not live.
bool GlobalUnlock(HGLOBAL block);
// Frees a live block: null on success, the handle itself when it is not a live block
// (a double free is refused and logged instead of corrupting the heap). The bytes are wiped
// first: a block may have carried a sign-on request and its password.
HGLOBAL GlobalFree(HGLOBAL block);
// Allocated size of a live block, 0 otherwise.
std::size_t GlobalSize(HGLOBAL block);
bool IsLiveBlock(HGLOBAL block);

// Number of blocks allocated and not yet freed, process-wide.
long long LiveBlockCount();
// Refuses every allocation while set (tests of the out-of-memory paths).
void SetFailAllocations(bool fail);
// Tests: sees each block's bytes as they are just before its memory goes back to the heap.
using FreedBytesObserver = void (*)(const unsigned char* data, std::size_t size);
void SetFreedBytesObserver(FreedBytesObserver observer);

} // namespace kz
