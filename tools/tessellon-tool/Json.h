#pragma once
// A small streaming JSON writer for the tool's output. Text from the binary formats is
// Windows-1252 and is converted to UTF-8 here.
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tessellon::tool {

std::string HexOf(const std::uint8_t* Data, std::size_t Size);

class JsonWriter {
public:
  explicit JsonWriter(std::ostream& Out) : FOut(Out) {}
  ~JsonWriter() { FOut << '\n'; }

  JsonWriter& BeginObject();
  JsonWriter& EndObject();
  JsonWriter& BeginArray();
  JsonWriter& EndArray();
  // Inside an object: the next value's key.
  JsonWriter& Key(std::string_view Name);

  JsonWriter& Value(std::int64_t V);
  JsonWriter& Value(std::uint32_t V) { return Value(static_cast<std::int64_t>(V)); }
  JsonWriter& Value(int V) { return Value(static_cast<std::int64_t>(V)); }
  JsonWriter& Value(double V);
  JsonWriter& Value(bool V);
  // Single-byte text as stored in the files (Windows-1252).
  JsonWriter& Text(std::string_view V);
  // Text that is already UTF-8.
  JsonWriter& Utf8(std::string_view V);
  JsonWriter& Null();

  template <class T>
  JsonWriter& Field(std::string_view Name, const T& V) {
    Key(Name);
    return Value(V);
  }
  JsonWriter& TextField(std::string_view Name, std::string_view V) {
    Key(Name);
    return Text(V);
  }

private:
  void BeforeValue();
  void WriteString(std::string_view V);
  void Indent();
  std::ostream& FOut;
  // One entry per open container: true when it already holds an element.
  std::vector<bool> FHasItems;
  bool FAfterKey = false;
};

}  // namespace tessellon::tool
