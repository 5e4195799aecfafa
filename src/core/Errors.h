#pragma once
// The project's exceptions. Every error carries the message the player or caller sees.
#include <stdexcept>
#include <string>

namespace tessellon {

class EVnError : public std::runtime_error {
public:
  explicit EVnError(const std::string& message) : std::runtime_error(message) {}
};

class EStreamError : public EVnError {
public:
  using EVnError::EVnError;
};

// Reading past the end of a stream, or a length that the stream cannot hold.
class EReadError : public EStreamError {
public:
  EReadError() : EStreamError("Stream read error") {}
};

class EWriteError : public EStreamError {
public:
  EWriteError() : EStreamError("Stream write error") {}
};

// A file that cannot be created or opened; the message names the file and the reason.
class EFOpenError : public EStreamError {
public:
  using EStreamError::EStreamError;
};

class EListError : public EVnError {
public:
  using EVnError::EVnError;
};

// A picture that cannot be decoded or encoded.
class EImageError : public EVnError {
public:
  using EVnError::EVnError;
};

}  // namespace tessellon
