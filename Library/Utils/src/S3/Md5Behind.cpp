/*
 * Blocks circulate between two threads: the caller fills one and queues it, the worker hashes it
 * and returns it as a spare. One mutex guards the queue, the spares and the ending flag, and one
 * condition variable wakes both sides. Hex() ends the worker and keeps the digest, so later calls
 * return the same value.
 */
#include "S3/Md5Behind.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cstring>

namespace S3Detail {

Md5Behind::Md5Behind(qint64 blockSize, int blocks)
    : blockSize(std::max<qint64>(1, blockSize))
    , blocks(std::max(2, blocks))
{
}

Md5Behind::~Md5Behind()
{
    {
        std::lock_guard lock(mutex);
        queued.clear(); // nobody waits for this digest any more
        ending = true;
    }
    changed.notify_all();
    if (thread.joinable())
        thread.join();
}

void Md5Behind::Add(const char* data, qint64 size)
{
    while (size > 0) {
        if (filling.bytes.empty())
            filling = Take();
        // With blocks of 4 bytes and 3 already filled, adding 6 copies 1, then 4, then 1, handing
        // over two full blocks.
        const qint64 n = std::min(size, blockSize - filling.size);
        std::memcpy(filling.bytes.data() + filling.size, data, size_t(n));
        filling.size += n;
        data += n;
        size -= n;
        if (filling.size == blockSize)
            Hand();
    }
}

QByteArray Md5Behind::Hex()
{
    if (finished)
        return digest;
    finished = true;
    // No thread means no block was ever full, so `filling` holds the whole body.
    if (!thread.joinable()) {
        QCryptographicHash hash(QCryptographicHash::Md5);
        hash.addData(filling.bytes.data(), int(filling.size));
        digest = hash.result().toHex();
        return digest;
    }
    if (filling.size > 0)
        Hand();
    {
        std::lock_guard lock(mutex);
        ending = true;
    }
    changed.notify_all();
    // Run() writes the digest last, so after the join it can be read without the lock.
    thread.join();
    return digest;
}

Md5Behind::Block Md5Behind::Take()
{
    std::unique_lock lock(mutex);
    changed.wait(lock, [this] { return !spare.empty() || made < blocks; });
    if (spare.empty()) {
        ++made;
        Block block;
        block.bytes.resize(size_t(blockSize));
        return block;
    }
    Block block = std::move(spare.back());
    spare.pop_back();
    block.size = 0;
    return block;
}

void Md5Behind::Hand()
{
    {
        std::lock_guard lock(mutex);
        queued.push_back(std::move(filling));
    }
    // A moved-from block keeps its old size; a fresh one makes Add() take another.
    filling = Block();
    if (!thread.joinable())
        thread = std::thread([this] { Run(); });
    changed.notify_all();
}

void Md5Behind::Run()
{
    QCryptographicHash hash(QCryptographicHash::Md5);
    std::unique_lock lock(mutex);
    for (;;) {
        changed.wait(lock, [this] { return ending || !queued.empty(); });
        // `ending` alone does not stop the loop: what is queued is hashed first.
        if (queued.empty())
            break;
        Block block = std::move(queued.front());
        queued.pop_front();
        // Unlocked while hashing, so the caller can go on queueing and taking blocks.
        lock.unlock();
        hash.addData(block.bytes.data(), int(block.size));
        lock.lock();
        spare.push_back(std::move(block));
        changed.notify_all();
    }
    digest = hash.result().toHex();
}

} // namespace S3Detail
