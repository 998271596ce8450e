#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace S3Detail {

// The MD5 of a body taken behind its receiver. Inline, hashing a big object
// cost as much time as receiving and writing it; here the bytes are copied
// into a few blocks that a thread of its own hashes while the next ones come.
// A body under one block never starts the thread. The blocks are the bound:
// Add() waits while every one is still to be hashed. Add() and Hex() come
// from one thread.
class Md5Behind {
public:
    explicit Md5Behind(qint64 blockSize = 1 << 20, int blocks = 4);
    ~Md5Behind();
    Md5Behind(const Md5Behind&) = delete;
    Md5Behind& operator=(const Md5Behind&) = delete;

    void Add(const char* data, qint64 size);
    // Lower-case hex of the bytes added; the digest of nothing when none were.
    QByteArray Hex();

private:
    struct Block {
        std::vector<char> bytes;
        qint64 size = 0;
    };

    Block Take();
    void Hand();
    void Run();

    const qint64 blockSize;
    const int blocks;
    Block filling;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Block> queued;
    std::vector<Block> spare;
    int made = 0;
    bool ending = false;
    bool finished = false;
    QByteArray digest;
    std::thread thread;
};

} // namespace S3Detail
