// Local stream sockets between programs of the same user: a Unix domain socket in a folder
// that only the user can enter ($XDG_RUNTIME_DIR/zolvak-debug, else a private folder below
// the temporary folder), named by a short plain name. The debugger link listens on one and
// its debugger connects to it; the peer's user and process are read from the kernel
// (SO_PEERCRED). All descriptors are non-blocking and closed on exec.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// True for a socket name we accept: 1 to 64 bytes of A-Z a-z 0-9 '-' '_' '.', not starting
// with '.'.
bool LocalSocketNameValid(const std::string& name);
// The private folder (created mode 0700 when missing); "" with *error set when it cannot be
// made or is not a folder of ours that only we can enter.
std::string LocalSocketFolder(std::string* error);
// Host path of the socket of that name in the private folder ("" on error).
std::string LocalSocketPath(const std::string& name, std::string* error);

// Listens on the named socket (a stale socket file of that name is replaced); -1 on error.
int LocalSocketListen(const std::string& name, std::string* error);
// Takes one waiting connection: its descriptor, or -1 when none is waiting. The peer's user
// and process ids are filled from the kernel.
int LocalSocketAccept(int listen_fd, uint32_t* peer_uid, int* peer_pid);
// Connects to the named socket; -1 when nobody listens there.
int LocalSocketConnect(const std::string& name);
// Sends all bytes (waiting at most timeout_ms real ms for room); false on error or timeout.
bool LocalSocketSendAll(int fd, const void* data, size_t size, uint32_t timeout_ms);
// Reads what is there: bytes read, 0 at end of stream, -1 on error, -2 when nothing waits.
long LocalSocketRecv(int fd, void* buf, size_t cap);
// Waits at most timeout_ms real ms until fd can be read (or has ended); true when it can.
bool LocalSocketWaitReadable(int fd, uint32_t timeout_ms);
void LocalSocketClose(int fd);
// Removes the named socket file.
void LocalSocketUnlink(const std::string& name);
