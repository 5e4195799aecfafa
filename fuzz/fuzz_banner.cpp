// Banner and container records from arbitrary bytes, read as the project reader does: all banners
// first, then containers that refer to them. Written records must read back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/Errors.h"
#include "core/Streams.h"
#include "data/TBanners.h"

using namespace tessellon;

namespace {

template <class T>
std::vector<std::uint8_t> Record(const T& Item) {
  TMemoryStream S;
  Item.SaveToStream(S);
  return S.Bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // First byte: how many banner records come before the containers.
  const int BannerCount = data[0] % 8;
  TMemoryStream In(std::vector<std::uint8_t>(data + 1, data + size));
  TBanners Banners;
  TBannerContainerManager Containers;
  Containers.SetBanners(&Banners);
  try {
    for (int I = 0; I < BannerCount && In.Remaining() > 0; ++I) Banners.Add()->LoadFromStream(In);
    while (In.Remaining() > 0) Containers.Add()->LoadFromStream(In);
  } catch (const EVnError&) {
  }
  try {
    for (std::int32_t I = 0; I < Banners.Count(); ++I) {
      const TBanner& B = *Banners.Items(I);
      const std::vector<std::uint8_t> First = Record(B);
      TMemoryStream S(First);
      S.SetPosition(6);
      TBanner Back;
      Back.LoadFromStream(S);
      if (Record(Back) != First || Back.Width() != B.Width() || Back.Height() != B.Height()) __builtin_trap();
    }
    for (std::int32_t I = 0; I < Containers.Count(); ++I) {
      const TBannerContainer& C = *Containers.Items(I);
      const std::vector<std::uint8_t> First = Record(C);
      TMemoryStream S(First);
      S.SetPosition(6);
      TBannerContainer Back;
      Back.SetBanners(&Banners);
      Back.LoadFromStream(S);
      if (Record(Back) != First || Back.Width() != C.Width() || Back.Height() != C.Height()) __builtin_trap();
    }
  } catch (const EVnError&) {
  }
  return 0;
}
