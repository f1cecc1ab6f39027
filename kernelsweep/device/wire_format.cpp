/*
 * Implements the frame and payload format. Writer appends each value's raw bytes, with a u64 count
 * in front of strings and arrays. Reader takes the values back in the same order; once a read runs
 * short, it stays failed and yields zeros and empties. sendFrame writes a 12-byte header and then
 * the payload, and FrameAssembler buffers incoming bytes and hands out only whole frames.
 */
#include "kernelsweep/device/wire_format.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace kernelsweep::wire {
namespace {

template <typename T>
void appendRaw(std::string& out, T value) {
    // The value is copied through a char array, so any T, aligned or not, becomes exactly its
    // sizeof(T) bytes: a u32 adds 4 bytes, a double adds 8.
    char raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));  // both ends share the byte order
    out.append(raw, sizeof(T));
}

}  // namespace

Writer& Writer::u32(std::uint32_t value) {
    appendRaw(payload_, value);
    return *this;
}

Writer& Writer::u64(std::uint64_t value) {
    appendRaw(payload_, value);
    return *this;
}

Writer& Writer::f64(double value) {
    appendRaw(payload_, value);
    return *this;
}

Writer& Writer::text(const std::string& value) {
    // The length goes first: "ab" adds 8 bytes holding 2, then the 2 characters.
    u64(value.size());
    payload_.append(value);
    return *this;
}

Writer& Writer::words(const std::vector<std::uint32_t>& value) {
    // The count is of Words, not bytes: 3 Words add 8 + 12 bytes.
    u64(value.size());
    if (!value.empty()) {
        payload_.append(reinterpret_cast<const char*>(value.data()), value.size() * sizeof(std::uint32_t));
    }
    return *this;
}

Writer& Writer::bytes(const std::vector<std::uint8_t>& value) {
    u64(value.size());
    if (!value.empty()) payload_.append(reinterpret_cast<const char*>(value.data()), value.size());
    return *this;
}

bool Reader::take(void* out, std::size_t size) {
    if (size == 0) return ok_;  // an empty array's data() may be null, which memcpy must not get
    // offset_ only grows by sizes that were already checked, so this subtraction cannot wrap. On
    // failure out is zeroed, which is how every later read gives zero.
    if (!ok_ || payload_.size() - offset_ < size) {
        ok_ = false;
        std::memset(out, 0, size);
        return false;
    }
    std::memcpy(out, payload_.data() + offset_, size);
    offset_ += size;
    return true;
}

std::uint32_t Reader::u32() {
    std::uint32_t value;
    take(&value, sizeof value);
    return value;
}

std::uint64_t Reader::u64() {
    std::uint64_t value;
    take(&value, sizeof value);
    return value;
}

double Reader::f64() {
    double value;
    take(&value, sizeof value);
    return value;
}

std::string Reader::text() {
    const std::uint64_t size = u64();
    // The length is compared with what is left instead of being added to offset_, so a corrupt
    // length near 2^64 fails instead of wrapping.
    if (!ok_ || size > payload_.size() - offset_) {
        ok_ = false;
        return {};
    }
    std::string value = payload_.substr(offset_, size);
    offset_ += size;
    return value;
}

std::vector<std::uint32_t> Reader::words() {
    const std::uint64_t count = u64();
    // Dividing what is left by 4 keeps count * 4 from overflowing: with 10 bytes left, at most 2
    // Words fit.
    if (!ok_ || count > (payload_.size() - offset_) / sizeof(std::uint32_t)) {
        ok_ = false;
        return {};
    }
    std::vector<std::uint32_t> value(count);
    take(value.data(), count * sizeof(std::uint32_t));
    return value;
}

std::vector<std::uint8_t> Reader::bytes() {
    const std::uint64_t count = u64();
    if (!ok_ || count > payload_.size() - offset_) {
        ok_ = false;
        return {};
    }
    std::vector<std::uint8_t> value(count);
    take(value.data(), count);
    return value;
}

std::string frameHeader(std::uint32_t type, std::uint64_t payloadBytes) {
    std::string header;
    appendRaw(header, type);
    appendRaw(header, payloadBytes);
    return header;
}

bool sendFrame(int fd, std::uint32_t type, const std::string& payload) {
    const std::string header = frameHeader(type, payload.size());
    for (const std::string* part : {&header, &payload}) {
        std::size_t done = 0;
        while (done < part->size()) {
            // MSG_NOSIGNAL: a peer that is gone is a false return, not a SIGPIPE.
            const ssize_t n = ::send(fd, part->data() + done, part->size() - done, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            // A send that returns 0 also ends the call with false.
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
    }
    return true;
}

void FrameAssembler::append(const char* data, std::size_t size) {
    buffer_.append(data, size);
}

bool FrameAssembler::next(Frame& frame) {
    if (buffer_.size() < kFrameHeaderBytes) return false;
    std::uint32_t type;
    std::uint64_t length;
    std::memcpy(&type, buffer_.data(), sizeof type);
    std::memcpy(&length, buffer_.data() + sizeof type, sizeof length);
    // Waits until the header and the whole payload are buffered. With 20 bytes buffered and a
    // length of 5, a 5-byte frame is taken and 3 bytes stay for the next frame.
    if (buffer_.size() - kFrameHeaderBytes < length) return false;
    frame.type = type;
    frame.payload = buffer_.substr(kFrameHeaderBytes, length);
    buffer_.erase(0, kFrameHeaderBytes + length);
    return true;
}

}  // namespace kernelsweep::wire
