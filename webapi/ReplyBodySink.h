#pragma once
// Where the reply of one adapter request goes: its raw header block, and its body into the caller's
// buffer by the buffer rules (grown to an announced length that does not fit, always room for a zero).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace webapi {

class ReplyBodySink {
 public:
  // Reads into buffer, whose capacity is *size on entry; *size gets the body length at Finish.
  ReplyBodySink(std::unique_ptr<char[]>& buffer, std::uint32_t& size, std::uint32_t maxReplyBytes);

  // A reply with this status is not read at all (0: none).
  void SkipStatus(int status) { skipStatus_ = status; }
  // Only a reply with this status is read (0: any).
  void OnlyStatus(int status) { onlyStatus_ = status; }
  // A body longer than the buffer is cut at its capacity, whatever length the reply announces:
  // the buffer is never grown, so no announced length is too large (off by default).
  void KeepCapacity() { keepCapacity_ = true; }
  // Forgets what came of a previous reply; the reading rules stay.
  void Reset();

  // Takes one header line as received; false stops the transfer.
  bool TakeHeaderLine(std::string_view line);
  // Takes body bytes; false when they no longer fit (the rest is not wanted).
  bool TakeBody(const char* data, std::size_t size);
  // Closes the stored body with a zero byte and reports its length through the size field.
  void Finish();

  // Status of the reply (0 before its header block is complete).
  int Status() const { return status_; }
  // The raw header block, status line first, lines ended by CR LF, with the blank line.
  const std::string& HeaderBlock() const { return headerBlock_; }
  // True once the blank line after the headers arrived.
  bool HeadersDone() const { return headersDone_; }
  // The announced length when it was above the allowed reply size.
  std::optional<std::uint64_t> TooLarge() const { return tooLarge_; }
  // True when the transfer was cut on purpose (buffer full, or a reply not to be read).
  bool StoppedByUs() const { return stoppedByUs_; }

  // libcurl header callback; self is the sink.
  static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self);
  // libcurl write callback; self is the sink.
  static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self);

 private:
  bool PlanBody();

  std::unique_ptr<char[]>& buffer_;
  std::uint32_t& size_;
  std::uint32_t maxReplyBytes_;
  int skipStatus_ = 0;
  int onlyStatus_ = 0;
  bool keepCapacity_ = false;

  std::string headerBlock_;
  bool headersDone_ = false;
  int status_ = 0;
  std::optional<std::uint64_t> tooLarge_;
  std::uint64_t limit_ = 0;   // body bytes that may be stored
  std::uint64_t stored_ = 0;  // body bytes stored
  bool zeroFits_ = false;     // the buffer has room for a zero after the stored bytes
  bool stoppedByUs_ = false;
};

}  // namespace webapi
