// Lines of interactive mode, read from a file descriptor with read(2): never
// through stdio (whose lock a plugin thread may hold), and never holding more
// than a limit of one line, however long the line is.
#pragma once

#include <cstddef>
#include <string>

namespace xojohost {

class LineReader {
 public:
  enum class Result {
    Line,     // *line holds the next line, without its line end
    TooLong,  // the next line was longer than the limit: read past and dropped
    End,      // end of input (or a read error)
  };
  LineReader(int fd, size_t limit) : fd_(fd), limit_(limit) {}
  Result Next(std::string *line);

 private:
  // Reads more input onto the buffer; false at its end.
  bool Fill();
  // Drops the rest of a line too long to keep, up to its line end.
  void SkipLine();

  int fd_;
  size_t limit_;
  std::string buffer_;
  size_t start_ = 0;    // where the next line starts in buffer_
  size_t scanned_ = 0;  // how far past start_ holds no line end
  bool end_ = false;
};

}  // namespace xojohost
