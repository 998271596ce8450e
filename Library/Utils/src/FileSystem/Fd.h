#pragma once
// A file descriptor owned by one object and closed with it; movable, never
// copied.
#include <unistd.h>

#include <utility>

namespace FileSystem {

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd)
        : fd_(fd)
    {
    }
    ~Fd() { Reset(); }
    Fd(Fd&& other) noexcept
        : fd_(std::exchange(other.fd_, -1))
    {
    }
    Fd& operator=(Fd&& other) noexcept
    {
        if (this != &other) {
            Reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    int Release() { return std::exchange(fd_, -1); }
    // Closes what it holds and takes `next`.
    void Reset(int next = -1)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = next;
    }

private:
    int fd_ = -1;
};

} // namespace FileSystem
