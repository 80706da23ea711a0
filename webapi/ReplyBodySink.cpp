/*
 * Splits what libcurl delivers for one reply into a raw header block and a body in the caller's
 * buffer. Header lines pile up until the blank line; there PlanBody decides whether the body is
 * wanted and how many bytes may be stored, and TakeBody copies within that limit. Finish has to
 * come last, because the size field holds the buffer's capacity until then and the body length
 * afterwards. A callback that reports fewer bytes than it was offered makes libcurl abort the
 * transfer, which is how a reply is cut short.
 */
#include "webapi/ReplyBodySink.h"

#include <cstring>
#include <string_view>

#include "webapi/ReplyHeaders.h"

namespace webapi {
namespace {

// Every status line, also of an interim reply that the final one replaces, begins so.
constexpr std::string_view kStatusLinePrefix = "HTTP/";

bool IsBlankLine(std::string_view line) { return line == "\r\n" || line == "\n"; }

}  // namespace

ReplyBodySink::ReplyBodySink(std::unique_ptr<char[]>& buffer, std::uint32_t& size, std::uint32_t maxReplyBytes)
    : buffer_(buffer), size_(size), maxReplyBytes_(maxReplyBytes) {}

void ReplyBodySink::Reset() {
  headerBlock_.clear();
  headersDone_ = false;
  status_ = 0;
  tooLarge_.reset();
  limit_ = stored_ = 0;
  zeroFits_ = false;
  stoppedByUs_ = false;
}

bool ReplyBodySink::TakeHeaderLine(std::string_view line) {
  if (line.starts_with(kStatusLinePrefix))
    Reset();
  else if (headersDone_)
    return true;  // trailers after a chunked body are not part of the block
  headerBlock_.append(line);
  return !IsBlankLine(line) || PlanBody();
}

bool ReplyBodySink::PlanBody() {
  headersDone_ = true;
  status_ = ParseStatusCode(headerBlock_);
  if (status_ == skipStatus_ || (onlyStatus_ != 0 && status_ != onlyStatus_)) {
    stoppedByUs_ = true;
    return false;
  }
  const std::optional<std::uint64_t> length = keepCapacity_ ? std::nullopt : ParseContentLength(headerBlock_);
  if (length && *length > maxReplyBytes_) {
    tooLarge_ = *length;
    return false;
  }
  const bool haveBuffer = buffer_ != nullptr;
  // Equality counts as too small because of the closing zero: with capacity 100, a length of 100
  // gets a new 101-byte buffer and a limit of 100, while a length of 99 keeps the old one.
  if (haveBuffer && length && size_ <= *length) {
    // The announced body does not fit: a buffer of its size with room for the closing zero.
    const auto announced = static_cast<std::uint32_t>(*length);
    buffer_ = std::make_unique<char[]>(std::size_t(announced) + 1);
    size_ = announced;
    limit_ = announced;
    zeroFits_ = true;
  } else {
    // With no buffer or a capacity of 0 the limit is 0, so the first body byte stops the transfer.
    zeroFits_ = haveBuffer && size_ > 0;
    limit_ = zeroFits_ ? size_ - 1 : 0;
  }
  return true;
}

bool ReplyBodySink::TakeBody(const char* data, std::size_t size) {
  const std::uint64_t room = limit_ - stored_;
  const std::size_t take = size < room ? size : std::size_t(room);
  if (take > 0) std::memcpy(buffer_.get() + stored_, data, take);
  stored_ += take;
  if (take < size) stoppedByUs_ = true;
  return take == size;
}

void ReplyBodySink::Finish() {
  if (zeroFits_) buffer_[stored_] = '\0';
  size_ = static_cast<std::uint32_t>(stored_);
}

std::size_t ReplyBodySink::OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
  const std::size_t n = size * count;
  return static_cast<ReplyBodySink*>(self)->TakeHeaderLine({data, n}) ? n : 0;
}

std::size_t ReplyBodySink::OnBody(char* data, std::size_t size, std::size_t count, void* self) {
  const std::size_t n = size * count;
  return static_cast<ReplyBodySink*>(self)->TakeBody(data, n) ? n : 0;
}

}  // namespace webapi
