// Thread services the engine needs beyond std::thread: the scheduling priority of the few
// threads the engine starts itself (the scaler's persistent workers).
#pragma once

// Raises the calling thread's priority a little above the process's normal level (two nice
// steps, the "highest" priority of the normal class). Systems that refuse it leave the thread
// as it is and give false; callers may ignore the result.
bool PlatformRaiseThreadPriority();
