// Length-prefixed strings, sub-streams, Base64 and inflation on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "data/uVnStreamFunc.h"

using namespace tessellon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto& f = StreamFunc();
  // The first byte picks one of four readers, and the rest of the input is the stream they read.
  const std::uint8_t selector = data[0];
  TMemoryStream in(std::vector<std::uint8_t>(data + 1, data + size));
  // Only EReadError is caught below, so any other exception from these readers escapes the target.
  try {
    switch (selector % 4) {
      case 0:
        while (in.Remaining() > 0) f.ReadString(in);
        break;
      case 1:
        // Each round reads a sub-stream, then a count byte and that many characters. A sub-stream
        // longer than the whole input would mean the reader produced bytes that were never there.
        while (in.Remaining() > 0) {
          TMemoryStream sub;
          f.ReadStream(sub, in);
          if (sub.Size() > in.Size()) __builtin_trap();
          f.ReadChars(in, f.ReadByte(in));
        }
        break;
      case 2: {
        TMemoryStream out;
        const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
        if (f.DecodeBase64(text, out)) {
          // What decodes cleanly re-encodes to something that decodes to the same bytes.
          TMemoryStream again;
          if (!f.DecodeBase64(f.EncodeBase64(out), again) || again.Bytes() != out.Bytes()) __builtin_trap();
        }
        break;
      }
      case 3: {
        TMemoryStream out;
        f.DecompressStream(in, out, 1 << 24);
        break;
      }
    }
  } catch (const EReadError&) {
  }
  return 0;
}
