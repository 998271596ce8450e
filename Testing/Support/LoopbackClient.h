#pragma once
// A loopback TCP client in plain system calls, for the body of a child that
// runs as another user (no Qt there).
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace TestKit::LoopbackClient {

// A socket connected to 127.0.0.1:port, or -1.
inline int Connect(unsigned short port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads until the other end closes; the number of bytes that came.
inline long ReadToEnd(int fd)
{
    long total = 0;
    char buffer[512];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof(buffer))) > 0;)
        total += got;
    return total;
}

// Sends `request` and reads until the server closes: 0 when it closed
// without a byte of reply, 1 when it answered, 2 when no connection was made.
inline int AskAndReadToEnd(unsigned short port, const char* request)
{
    const int fd = Connect(port);
    if (fd < 0)
        return 2;
    // A reset that comes first only fails the send.
    (void)::send(fd, request, std::strlen(request), MSG_NOSIGNAL);
    const long answered = ReadToEnd(fd);
    ::close(fd);
    return answered > 0 ? 1 : 0;
}

} // namespace TestKit::LoopbackClient
