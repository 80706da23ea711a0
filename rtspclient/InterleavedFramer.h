// What an RTSP connection carries once the stream plays over TCP: RTP and RTCP packets, each
// behind a '$', its channel and its length, between whole RTSP messages (replies to keep-alives,
// requests from the server). The framer finds where each unit starts and ends in the bytes read so
// far; it copies nothing, so the reader hands the packets on from its own buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace rtspclient {

// One unit of what an RTSP connection carries once the stream plays.
struct InterleavedUnit {
  enum class Kind {
    kPacket,   // an interleaved packet ('$', channel, 16-bit big-endian length, the packet)
    kMessage,  // a whole RTSP message, header and body (a reply to a keep-alive, a server's request)
    kSkipped,  // bytes that are neither, dropped so that the reading finds the next unit
  };
  Kind kind = Kind::kSkipped;
  uint8_t channel = 0;  // kPacket
  size_t offset = 0;    // first byte of the packet (kPacket: 4) or of the message (0)
  size_t length = 0;    // bytes of the packet / of the whole message
  size_t consumed = 0;  // bytes the unit takes from the start of the data
  int status = 0;       // kMessage: a reply's status code ("RTSP/1.0 200 OK" -> 200), 0 for a request
};

class InterleavedFramer {
 public:
  // '$', the channel and the 16-bit length in front of every packet.
  static constexpr size_t kPacketHeaderBytes = 4;
  // A header block longer than this without its end is noise: no reply or request of a server
  // comes near it, and the wait for its end must not hold the packets behind it.
  static constexpr size_t kMaxMessageBytes = 16384;

  // The unit at the start of data[0, size) when it is complete. Otherwise none, and `needed` is the
  // number of bytes the unit takes in all when that is known (a packet's header, or a message header
  // with its Content-Length, was read), else 0 (more bytes are needed to tell).
  static std::optional<InterleavedUnit> Next(const uint8_t* data, size_t size, size_t& needed);
};

}  // namespace rtspclient
