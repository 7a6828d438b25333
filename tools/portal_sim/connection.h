#pragma once
// The accepted socket behind a request, for the two failures a portal shows
// without answering: a dropped connection and a request that hangs until the
// client gives up. The HTTP library hands its handlers no socket, so it is
// found by the request's two port numbers (POSIX; the server listens on
// 127.0.0.1 only, so the pair names one accepted socket).

namespace kamuro::portal_sim {

// The descriptor of the accepted TCP socket whose local port is `localPort`
// and whose peer port is `remotePort`, or -1 when there is none.
int connectionSocket(int localPort, int remotePort);

// True when the peer has closed or reset the connection `socket`.
bool peerClosed(int socket);

// Ends both directions of `socket` at once, so the client sees the
// connection close without an answer. The descriptor stays open: the HTTP
// library still owns it and closes it when its next read or write fails.
void dropConnection(int socket);

} // namespace kamuro::portal_sim
