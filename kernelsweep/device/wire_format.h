#pragma once
// The byte format of the messages between kernelsweep and its workers: frames
// of a type and a payload, payloads built from fixed-width numbers in the
// host's byte order, length-prefixed strings and Word arrays. Both ends are
// the same program on the same machine, so the format has no version and no
// byte order of its own.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kernelsweep::wire {

// A frame on the stream: 4 bytes of type, 8 bytes of payload length, the payload.
constexpr std::size_t kFrameHeaderBytes = 12;

struct Frame {
    std::uint32_t type = 0;
    std::string payload;
};

// Appends values to a payload.
class Writer {
  public:
    // Appends a 32-bit number.
    Writer& u32(std::uint32_t value);
    // Appends a 64-bit number.
    Writer& u64(std::uint64_t value);
    // Appends a double's bits.
    Writer& f64(double value);
    // Appends a length and the string's bytes.
    Writer& text(const std::string& value);
    // Appends a count and the Words.
    Writer& words(const std::vector<std::uint32_t>& value);
    // Appends a count and the bytes.
    Writer& bytes(const std::vector<std::uint8_t>& value);
    // The payload so far.
    const std::string& payload() const { return payload_; }

  private:
    std::string payload_;
};

// Takes values from a payload in the order they were written. A read past the
// end, or a length that does not fit, marks the reader failed and gives zero
// or empty values from then on.
class Reader {
  public:
    explicit Reader(const std::string& payload) : payload_(payload) {}
    // Takes a 32-bit number.
    std::uint32_t u32();
    // Takes a 64-bit number.
    std::uint64_t u64();
    // Takes a double.
    double f64();
    // Takes a string.
    std::string text();
    // Takes a Word array.
    std::vector<std::uint32_t> words();
    // Takes a byte array.
    std::vector<std::uint8_t> bytes();
    // Whether every read so far was within the payload and the payload is used up.
    bool complete() const { return ok_ && offset_ == payload_.size(); }

  private:
    bool take(void* out, std::size_t size);
    const std::string& payload_;
    std::size_t offset_ = 0;
    bool ok_ = true;
};

// The header of a frame with this type and payload length.
std::string frameHeader(std::uint32_t type, std::uint64_t payloadBytes);

// Writes one frame to the stream socket fd, waiting until all of it is
// written (a signal's interruption included); false when the other end is gone.
bool sendFrame(int fd, std::uint32_t type, const std::string& payload);

// Collects bytes as they arrive and cuts them into frames.
class FrameAssembler {
  public:
    // Adds bytes read from the stream.
    void append(const char* data, std::size_t size);
    // Takes the next whole frame; false when none is complete yet.
    bool next(Frame& frame);

  private:
    std::string buffer_;
};

}  // namespace kernelsweep::wire
