/*
 * Cuts a descriptor's input into newline-ended lines without keeping the whole of an overlong one.
 * Next searches the buffer, calls Fill for another chunk when it finds no newline, and hands over
 * to SkipLine once the unfinished line passes the limit. All three share start_ and scanned_,
 * which are offsets and not pointers, so they outlast a reallocation of the buffer.
 */
#include "line_reader.h"

#include <unistd.h>

#include <cerrno>

#include "supervisor.h"

namespace xojohost {
namespace {
constexpr size_t kChunk = 64 * 1024;
}

bool LineReader::Fill() {
  if (end_) return false;
  // What was read already moves to the front once it is most of the buffer.
  if (start_ > 0 && start_ >= buffer_.size() / 2) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  char chunk[kChunk];
  ssize_t n;
  {
    // Waiting for input is never timed.
    InStage reading(Stage::Reading);
    do {
      n = read(fd_, chunk, sizeof chunk);
    } while (n < 0 && errno == EINTR);
  }
  if (n <= 0) {
    end_ = true;
    return false;
  }
  buffer_.append(chunk, static_cast<size_t>(n));
  return true;
}

void LineReader::SkipLine() {
  for (;;) {
    size_t newline = buffer_.find('\n', start_ + scanned_);
    if (newline != std::string::npos) {
      start_ = newline + 1;
      scanned_ = 0;
      return;
    }
    buffer_.clear();
    start_ = scanned_ = 0;
    if (!Fill()) return;
  }
}

LineReader::Result LineReader::Next(std::string *line) {
  for (;;) {
    size_t newline = buffer_.find('\n', start_ + scanned_);
    if (newline != std::string::npos) {
      size_t length = newline - start_;
      if (length > limit_) {
        start_ = newline + 1;
        scanned_ = 0;
        return Result::TooLong;
      }
      line->assign(buffer_, start_, length);
      start_ = newline + 1;
      scanned_ = 0;
      return Result::Line;
    }
    // Counted from start_, so it stays right when Fill moves the unread bytes to the front, and
    // the next search looks only at new input.
    scanned_ = buffer_.size() - start_;
    if (scanned_ > limit_) {
      SkipLine();
      return Result::TooLong;
    }
    if (!Fill()) {
      if (scanned_ == 0) return Result::End;
      line->assign(buffer_, start_, scanned_);
      buffer_.clear();
      start_ = scanned_ = 0;
      return Result::Line;
    }
  }
}

}  // namespace xojohost
