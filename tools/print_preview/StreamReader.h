// A bounded cursor over a printer stream that records the first refusal.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "Preview.h"

namespace virn::preview {

class StreamReader {
 public:
  StreamReader(const uint8_t* data, size_t size, Refusal& refusal)
      : data_(data), size_(size), refusal_(refusal) {}

  bool AtEnd() const { return pos_ >= size_; }
  size_t Position() const { return pos_; }
  size_t Size() const { return size_; }
  size_t Remaining() const { return size_ - pos_; }
  const uint8_t* Here() const { return data_ + pos_; }
  void Skip(size_t count) { pos_ += count; }  // count <= Remaining()

  // Takes the next byte; at the end of the input refuses the stream as cut
  // short in the middle of `what`.
  bool Take(uint8_t& byte, const char* what) {
    if (pos_ >= size_) return Refuse(pos_, std::string("stream ends inside ") + what);
    byte = data_[pos_++];
    return true;
  }
  // Fills the refusal for the byte at `offset` (the end of the input when
  // offset is Size()); always false, for `return Refuse(...)`.
  bool Refuse(size_t offset, const std::string& reason) {
    refusal_.Offset = offset;
    refusal_.Byte = offset < size_ ? data_[offset] : -1;
    refusal_.Reason = reason;
    return false;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  Refusal& refusal_;
};

bool InterpretPcl(StreamReader& in, PreviewResult& result);
bool InterpretEscP(StreamReader& in, PreviewResult& result);

}  // namespace virn::preview
