// The four script-action readers on arbitrary bytes. Whatever a reader accepts must write out,
// read back and write again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "data/uScriptAction.h"

using namespace tessellon;

namespace {

template <class T>
std::vector<std::uint8_t> Saved(const T& Object) {
  TMemoryStream out;
  Object.SaveToStream(out);
  return out.Bytes();
}

template <class T>
void Check(TStream& In) {
  T first;
  first.LoadFromStream(In);
  const std::vector<std::uint8_t> once = Saved(first);
  T second;
  TMemoryStream again(once);
  second.LoadFromStream(again);
  if (again.Position() != again.Size() || Saved(second) != once) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  TMemoryStream in(std::vector<std::uint8_t>(data + 1, data + size));
  try {
    switch (data[0] % 4) {
      case 0: Check<TScriptParameter>(in); break;
      case 1: Check<TScriptItem>(in); break;
      case 2: Check<TActionItem>(in); break;
      case 3: Check<TActionGroup>(in); break;
    }
  } catch (const EVnError&) {
  }
  return 0;
}
