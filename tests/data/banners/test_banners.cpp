// Banners, containers and their records; fresh IDs; the click script.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "core/ImageCodecs.h"
#include "data/TBanners.h"
#include "data/uVnStreamFunc.h"
#include "services/uVnConfig.h"
#include "support/Bytes.h"

using namespace tessellon;

namespace {

using testsupport::Bytes;
using testsupport::PutInt;

// Writes a string the way the records hold it: a 4-byte length from PutInt, then the raw bytes
// with no terminator, so an empty string is just a zero length.
void PutString(Bytes& B, const std::string& S) {
  PutInt(B, std::int32_t(S.size()));
  B.insert(B.end(), S.begin(), S.end());
}

// Each pixel's red and green come from its column and row, so any two sizes give different encoded
// bytes and the decoded Width and Height can be checked against W and H.
Bitmap32 Picture(int W, int H) {
  Bitmap32 B(W, H);
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) B.SetPixel(X, Y, Color32(std::uint8_t(X), std::uint8_t(Y), 90));
  return B;
}

// The type is set before the bytes are encoded and Decode is called last, because Decode reads the
// type to choose between JPEG and 24-bit BMP; it then updates Width and Height from the new bytes.
void SetPicture(TBanner& Banner, TTypeData Type, const Bitmap32& Image) {
  Banner.SetTypeData(Type);
  Banner.Data().Bytes() = Type == TTypeData::tdJPG ? EncodeJpeg(Image) : EncodeBmp(Image, TBmpFormat::bf24);
  Banner.Decode();
}

// Returns the whole record as written, the 2-byte tag and 4-byte L included.
Bytes SaveBanner(const TBanner& Banner) {
  TMemoryStream S;
  Banner.SaveToStream(S);
  return S.Bytes();
}

Bytes SaveContainer(const TBannerContainer& Container) {
  TMemoryStream S;
  Container.SaveToStream(S);
  return S.Bytes();
}

// Reads a whole record (tag and L included) the way the project reader does.
template <class T>
void ReadRecord(T& Target, const Bytes& Record) {
  // Skips the 2-byte tag and the 4-byte L so that LoadFromStream sees only the body. The check on
  // Remaining proves the reader stopped exactly at the record's end.
  TMemoryStream S(Record);
  S.SetPosition(6);
  Target.LoadFromStream(S);
  EXPECT_EQ(S.Remaining(), 0);
}

// Reads a little-endian int32, as the tag bytes show: D0 1E 00 00 gives 0x1ED0, which is 7888.
std::int32_t IntAt(const Bytes& B, std::size_t At) {
  std::uint32_t V = 0;
  for (int I = 0; I < 4; ++I) V |= std::uint32_t(B[At + I]) << (8 * I);
  return std::int32_t(V);
}

// Draws from a script, so tests see exactly which IDs are tried.
class TScriptedRandom : public TVnStandardFunc {
public:
  // Hands out the scripted values in order and 0 once they run out. Every draw must ask for the
  // full positive int range.
  explicit TScriptedRandom(std::deque<int> Values) : FValues(std::move(Values)) {}
  int RandomInt(int Max) override {
    EXPECT_EQ(Max, 2147483647);
    if (FValues.empty()) return 0;
    const int V = FValues.front();
    FValues.pop_front();
    return V;
  }

private:
  std::deque<int> FValues;
};

class TScopedRandom {
public:
  // Installs the given instance for this scope; SetStandardFunc returns the previous one, which
  // the destructor puts back.
  explicit TScopedRandom(TVnStandardFunc* Instance) : FOld(SetStandardFunc(Instance)) {}
  ~TScopedRandom() { SetStandardFunc(FOld); }

private:
  TVnStandardFunc* FOld;
};

}  // namespace

TEST(Banner, RecordLayoutAndLengthField) {
  TBanner Banner;
  Banner.SetID(0x01020304);
  Banner.SetName("ten chars!");
  Banner.SetLeft(-3);
  Banner.SetTop(4);
  Banner.SetEventID(5);
  Banner.SetInterval(5000);
  // Type 7 is neither JPEG nor BMP, so the 1000 filler bytes are saved as they are and never
  // decoded.
  Banner.SetTypeData(static_cast<TTypeData>(7));  // not decoded, so any bytes do
  Banner.Data().Bytes() = Bytes(1000, 0xAB);
  const Bytes Record = SaveBanner(Banner);

  Bytes Want = {0xD0, 0x1E};  // 7888
  // The body holds 33 fixed bytes plus the name and data; L leaves out the two 4-byte string
  // lengths, so it is 10 + 1000 + 33 - 8 = 1035.
  PutInt(Want, 1035);          // N + D + 25, not the byte count
  PutInt(Want, 0x01020304);
  PutString(Want, "ten chars!");
  PutString(Want, "");
  PutInt(Want, -3);
  PutInt(Want, 4);
  PutInt(Want, 5);
  PutInt(Want, 5000);
  Want.push_back(7);
  PutInt(Want, 1000);
  Want.insert(Want.end(), 1000, 0xAB);
  EXPECT_EQ(Record, Want);
  EXPECT_EQ(Record.size(), 6u + 10 + 0 + 1000 + 33);
  EXPECT_EQ(Banner.RecordLength(), 1035);
}

TEST(Banner, RoundTripDecodesThePictureAndIsByteIdentical) {
  struct TCase {
    TTypeData Type;
    int W, H;
  };
  // One JPEG case and one BMP case, each with its own size, so the decoded Width and Height show
  // which picture was read.
  for (const TCase C : {TCase{TTypeData::tdJPG, 200, 60}, TCase{TTypeData::tdBMP, 120, 90}}) {
    SCOPED_TRACE(C.W);
    TBanner Banner;
    // The ID is above the int32 maximum and must come back unchanged after being stored as four
    // bytes.
    Banner.SetID(4000000000u);  // a Cardinal above the signed range survives
    Banner.SetName("Spring sale");
    Banner.SetURL("https://example.org/x");
    Banner.SetLeft(10);
    Banner.SetTop(-20);
    Banner.SetEventID(11);
    Banner.SetInterval(2500);
    SetPicture(Banner, C.Type, Picture(C.W, C.H));
    const Bytes First = SaveBanner(Banner);

    TBanner Back;
    ReadRecord(Back, First);
    // Saving the loaded copy again must give the very same bytes, JPEG data included, so the
    // loader keeps the stored bytes as they are and never re-encodes them.
    EXPECT_EQ(SaveBanner(Back), First);
    EXPECT_EQ(Back.ID(), 4000000000u);
    EXPECT_EQ(Back.Name(), "Spring sale");
    EXPECT_EQ(Back.URL(), "https://example.org/x");
    EXPECT_EQ(Back.Left(), 10);
    EXPECT_EQ(Back.Top(), -20);
    EXPECT_EQ(Back.Interval(), 2500);
    EXPECT_EQ(Back.TypeData(), C.Type);
    EXPECT_EQ(Back.Width(), C.W);
    EXPECT_EQ(Back.Height(), C.H);
    // After loading, the data stream is back at its start, ready to be read.
    EXPECT_EQ(Back.Data().Position(), 0);
    // The script of event 11 carries the URL read just before.
    EXPECT_EQ(Back.Script().ID(), 11);
    ASSERT_EQ(Back.Script().Parameter().Count(), 1);
    EXPECT_EQ(Back.Script().Parameter().Items(0).AsText(), "https://example.org/x");
  }
}

TEST(Banner, EventIDSetsTheScript) {
  TBanner Banner;
  Banner.SetURL("a.example");
  Banner.SetEventID(11);
  EXPECT_EQ(Banner.Script().ID(), 11);
  ASSERT_EQ(Banner.Script().Parameter().Count(), 1);
  // Kind 2 holds text; a size of 9 is the length of "a.example".
  EXPECT_EQ(Banner.Script().Parameter().Items(0).Kind, 2);
  EXPECT_EQ(Banner.Script().Parameter().Items(0).Size(), 9);
  // Any event other than 11 leaves the script with no parameter.
  Banner.SetEventID(5);
  EXPECT_EQ(Banner.Script().ID(), 5);
  EXPECT_EQ(Banner.Script().Parameter().Count(), 0);
  // The URL is taken when the event is set, not later.
  Banner.SetEventID(11);
  Banner.SetURL("changed");
  EXPECT_EQ(Banner.Script().Parameter().Items(0).AsText(), "a.example");
}

TEST(Banner, AssignCopiesEverythingAndDecodesAgain) {
  TBanner Source;
  Source.SetID(77);
  Source.SetName("n");
  Source.SetURL("u");
  Source.SetEventID(11);
  Source.SetInterval(9);
  Source.SetLeft(1);
  Source.SetTop(2);
  SetPicture(Source, TTypeData::tdBMP, Picture(7, 5));
  TBanner Copy;
  Copy.Assign(Source);
  EXPECT_EQ(SaveBanner(Copy), SaveBanner(Source));
  EXPECT_EQ(Copy.Width(), 7);
  EXPECT_EQ(Copy.Height(), 5);
  EXPECT_EQ(Copy.Script().ID(), 11);
  EXPECT_EQ(Copy.Script().Parameter().Count(), 1);
  // The copy also reports the same property values, so decoded and derived state is rebuilt, not
  // only the stored fields.
  EXPECT_EQ(Copy.GetProperties(), Source.GetProperties());
}

TEST(Banner, OtherTypeDataAndEmptyDataAreNotDecoded) {
  TBanner Banner;
  Banner.Data().Bytes() = Bytes{1, 2, 3};
  Banner.SetTypeData(static_cast<TTypeData>(2));
  // A type other than JPEG or BMP is not decoded even when bytes are present, and empty data is
  // not decoded even for JPEG; the size stays 0 in both cases.
  EXPECT_NO_THROW(Banner.Decode());
  EXPECT_EQ(Banner.Width(), 0);
  Banner.Data().Clear();
  Banner.SetTypeData(TTypeData::tdJPG);
  EXPECT_NO_THROW(Banner.Decode());
  EXPECT_EQ(Banner.Height(), 0);
  // A fresh banner round-trips too.
  TBanner Empty, Back;
  ReadRecord(Back, SaveBanner(Empty));
  EXPECT_EQ(SaveBanner(Back), SaveBanner(Empty));
}

TEST(Banner, PropertyTableListsThePublishedPropertiesInOrder) {
  TBanner Banner;
  Banner.SetName("x");
  std::vector<std::string> Names;
  for (const auto& P : Banner.GetProperties()) Names.push_back(P.Name);
  EXPECT_EQ(Names, (std::vector<std::string>{"ID", "Name", "Data", "TypeData", "Left", "Top", "EventID", "Interval",
                                             "URL", "Width", "Height", "Script"}));
  // TypeData is published as an enum whose value 0 reads as tdJPG, the default of a new banner.
  EXPECT_EQ(Banner.GetProperties()[3], TVnProperty::Enum("TypeData", 0, "tdJPG"));
  TBannerContainer Container;
  Names.clear();
  for (const auto& P : Container.GetProperties()) Names.push_back(P.Name);
  EXPECT_EQ(Names, (std::vector<std::string>{"ID", "Name", "SkinID", "Left", "Top", "Width", "Height", "Count",
                                             "Banners"}));
}

TEST(BannerHostile, BadRecordsFailWithAClearError) {
  // Builds a body without tag and L. The name bytes are added only for a length between 1 and 99,
  // so a huge length claims bytes that are not there.
  auto Base = [](std::int32_t NameLen, std::int32_t DataLen, std::uint8_t Type, const Bytes& Data) {
    Bytes B;
    PutInt(B, 1);
    PutInt(B, NameLen);
    if (NameLen > 0 && NameLen < 100) B.insert(B.end(), std::size_t(NameLen), 'n');
    PutString(B, "");
    for (int I = 0; I < 4; ++I) PutInt(B, 0);
    B.push_back(Type);
    PutInt(B, DataLen);
    B.insert(B.end(), Data.begin(), Data.end());
    return B;
  };
  struct TCase {
    const char* What;
    Bytes Record;
    bool ImageError;
  };
  // Sizes that cannot fit the stream are read errors that come before any decoding; data that fits
  // but is not a valid picture is an image error.
  const std::vector<TCase> Cases = {
      {"data size beyond the stream", Base(1, 0x7FFFFFFF, 0, {}), false},
      {"negative data size", Base(1, -4, 0, {}), false},
      {"name beyond the stream", Base(0x40000000, 0, 0, {}), false},
      {"JPEG that is not one", Base(1, 4, 0, {1, 2, 3, 4}), true},
      {"BMP that is not one", Base(1, 4, 1, {'B', 'M', 0, 0}), true},
  };
  for (const TCase& C : Cases) {
    TBanner Banner;
    TMemoryStream S(C.Record);
    if (C.ImageError)
      EXPECT_THROW(Banner.LoadFromStream(S), EImageError) << C.What;
    else
      EXPECT_THROW(Banner.LoadFromStream(S), EReadError) << C.What;
  }
  // Every cut of a good record fails cleanly.
  TBanner Good;
  Good.SetName("abc");
  Good.SetURL("u");
  SetPicture(Good, TTypeData::tdBMP, Picture(3, 3));
  const Bytes Full = SaveBanner(Good);
  // Every cut from the first body byte up to one byte short of the full record must throw, never
  // read past the end or return a partial banner.
  for (std::size_t N = 6; N < Full.size(); ++N) {
    TBanner Banner;
    TMemoryStream S(Bytes(Full.begin(), Full.begin() + std::ptrdiff_t(N)));
    S.SetPosition(6);
    EXPECT_THROW(Banner.LoadFromStream(S), EVnError) << N;
  }
}

TEST(Banners, FreshIDsAreRedrawnUntilUnique) {
  // The first Add takes 5; the second draws 5 twice more, finds it taken each time, and takes 7;
  // the third takes 2147483646 at once.
  TScriptedRandom Random({5, 5, 5, 7, 2147483646});
  TScopedRandom Installed(&Random);
  TBanners List;
  EXPECT_EQ(List.Add()->ID(), 5u);
  EXPECT_EQ(List.Add()->ID(), 7u);
  EXPECT_EQ(List.Add()->ID(), 2147483646u);
  EXPECT_EQ(List.Count(), 3);

  TScriptedRandom More({1, 1, 9});
  // The manager's second draw repeats 1, which its first container already holds, so it draws
  // again and takes 9. This scope is destroyed before Installed, so Random comes back first and
  // then the original.
  TScopedRandom Again(&More);
  TBannerContainerManager Manager;
  Manager.SetBanners(&List);
  EXPECT_EQ(Manager.Add()->ID(), 1u);
  TBannerContainer* Second = Manager.Add();
  EXPECT_EQ(Second->ID(), 9u);
  EXPECT_EQ(Second->Banners(), &List);
}

TEST(Banners, ListOperations) {
  TBanners List;
  TBanner* A = List.Add();
  TBanner* B = List.Add();
  // Two banners sharing one ID: FindByID must return the first of them.
  B->SetID(A->ID());
  A->SetName("first");
  EXPECT_EQ(List.FindByID(A->ID()), A);  // the first with the ID
  EXPECT_EQ(List.FindByID(A->ID() + 1), nullptr);
  EXPECT_EQ(List.Items(1), B);
  EXPECT_EQ(List.Items(2), nullptr);
  EXPECT_EQ(List.Items(-1), nullptr);

  SetPicture(*A, TTypeData::tdBMP, Picture(4, 2));
  TBanners Copy;
  Copy.Add();
  // Assign replaces the one banner already in Copy and makes separate banners, so clearing List
  // leaves Copy untouched.
  Copy.Assign(List);
  ASSERT_EQ(Copy.Count(), 2);
  EXPECT_NE(Copy.Items(0), A);
  EXPECT_EQ(SaveBanner(*Copy.Items(0)), SaveBanner(*A));
  EXPECT_EQ(Copy.Items(0)->Width(), 4);
  List.Clear();
  EXPECT_EQ(List.Count(), 0);
  EXPECT_EQ(Copy.Count(), 2);
}

TEST(BannerContainer, SizeIsTheLargestWidthAndTheLargestHeight) {
  TBanners List;
  TBanner* Wide = List.Add();
  TBanner* Tall = List.Add();
  SetPicture(*Wide, TTypeData::tdJPG, Picture(200, 60));
  SetPicture(*Tall, TTypeData::tdBMP, Picture(120, 90));
  TBannerContainer Container;
  EXPECT_EQ(Container.Width(), 0);
  EXPECT_EQ(Container.Height(), 0);
  Container.AddBanner(Wide);
  Container.AddBanner(Tall);
  // The width comes from the wide banner and the height from the tall one, so the container can be
  // larger than any single banner.
  EXPECT_EQ(Container.Width(), 200);
  EXPECT_EQ(Container.Height(), 90);
}

TEST(BannerContainer, RecordRoundTripSkipsUnknownIDsAndKeepsOrder) {
  TBanners List;
  TBanner* A = List.Add();
  TBanner* B = List.Add();
  A->SetID(10);
  B->SetID(20);

  TBannerContainer Container;
  Container.SetBanners(&List);
  Container.SetID(3);
  Container.SetName("box");
  Container.SetSkinID(0xFFFFFFF0u);
  Container.SetLeft(-5);
  Container.SetTop(6);
  Container.AddBanner(B);
  Container.AddBanner(A);
  Container.AddBanner(B);
  const Bytes Record = SaveContainer(Container);
  Bytes Want = {0xD1, 0x1E};  // 7889
  // Unlike a banner's, this L counts every byte after it: the 3 name bytes, three 4-byte IDs, and
  // 24 bytes for ID, name length, SkinID, count, Left and Top, 39 in all.
  PutInt(Want, 3 + 4 * 3 + 24);
  PutInt(Want, 3);
  PutString(Want, "box");
  PutInt(Want, std::int32_t(0xFFFFFFF0u));
  PutInt(Want, 3);
  PutInt(Want, 20);
  PutInt(Want, 10);
  PutInt(Want, 20);
  PutInt(Want, -5);
  PutInt(Want, 6);
  EXPECT_EQ(Record, Want);
  EXPECT_EQ(IntAt(Record, 2), std::int32_t(Record.size() - 6));  // L is the byte count after it

  TBannerContainer Back;
  Back.SetBanners(&List);
  ReadRecord(Back, Record);
  EXPECT_EQ(SaveContainer(Back), Record);
  EXPECT_EQ(Back.SkinID(), 0xFFFFFFF0u);
  ASSERT_EQ(Back.Count(), 3);
  EXPECT_EQ(Back.Items(1), A);

  // An ID that is not among the banners is passed over.
  Bytes Unknown = Record;
  // Offset 29 skips tag and L (6), ID (4), the name with its length (7), SkinID (4), the count (4)
  // and the first ID (4), landing on the second ID, which becomes 99.
  Unknown[6 + 4 + 7 + 4 + 4 + 4] = 99;  // the second ID
  TBannerContainer Partial;
  Partial.SetBanners(&List);
  ReadRecord(Partial, Unknown);
  // The unknown ID is dropped, yet the remaining IDs keep their order and Left and Top are still
  // read.
  ASSERT_EQ(Partial.Count(), 2);
  EXPECT_EQ(Partial.Items(0), B);
  EXPECT_EQ(Partial.Items(1), B);
  EXPECT_EQ(Partial.Left(), -5);
  EXPECT_EQ(Partial.Top(), 6);
  // Without a banner list every ID is passed over.
  TBannerContainer Alone;
  ReadRecord(Alone, Record);
  EXPECT_EQ(Alone.Count(), 0);
  EXPECT_EQ(Alone.Top(), 6);
}

TEST(BannerContainer, FreedBannersLeaveTheContainer) {
  TBanners List;
  TBanner* A = List.Add();
  TBanner* B = List.Add();
  auto Container = std::make_unique<TBannerContainer>();
  Container->AddBanner(A);
  Container->AddBanner(B);
  Container->AddBanner(A);
  // Deleting A removes both of its entries from the container, not only the first.
  List.Delete(0);
  ASSERT_EQ(Container->Count(), 1);
  EXPECT_EQ(Container->Items(0), B);
  // The container is freed while B still lives, and B is freed after it; neither order may touch
  // freed memory.
  Container.reset();  // B must not keep a dangling watcher
  List.Clear();
}

TEST(BannerContainer, AssignMakesOwnedCopies) {
  TBanners List;
  TBanner* A = List.Add();
  SetPicture(*A, TTypeData::tdBMP, Picture(8, 3));
  TBannerContainer Source;
  Source.SetID(4);
  Source.SetSkinID(5);
  Source.SetName("src");
  Source.SetLeft(6);
  Source.SetTop(7);
  Source.AddBanner(A);
  TBannerContainer Copy;
  Copy.Assign(Source);
  EXPECT_EQ(SaveContainer(Copy), SaveContainer(Source));
  ASSERT_EQ(Copy.Count(), 1);
  EXPECT_NE(Copy.Items(0), A);
  EXPECT_EQ(Copy.Width(), 8);
  // Clearing List empties Source, whose entries pointed at List's banners, while Copy keeps its
  // own copy.
  List.Clear();  // the copies do not depend on the originals
  EXPECT_EQ(Source.Count(), 0);
  EXPECT_EQ(Copy.Count(), 1);
  EXPECT_EQ(Copy.Items(0)->Height(), 3);

  TBannerContainerManager Manager, Other;
  Manager.SetBanners(&List);
  Manager.Add()->Assign(Copy);
  // Assign gives Other its own copies of the containers; Items past the end yields nullptr.
  Other.Assign(Manager);
  ASSERT_EQ(Other.Count(), 1);
  EXPECT_EQ(SaveContainer(*Other.Items(0)), SaveContainer(Copy));
  EXPECT_EQ(Other.Items(1), nullptr);
  Manager.Clear();
  EXPECT_EQ(Manager.Count(), 0);
}

TEST(BannerContainerHostile, CountsBeyondTheStreamAreReadErrors) {
  // Each count is wrong for a body holding one ID and no Left and Top: -1 is negative, 2 asks for
  // an ID that is not there, and the largest asks for far more. Every one must be a read error.
  for (const std::int32_t K : {-1, 2, 0x7FFFFFFF}) {
    Bytes R;
    PutInt(R, 1);
    PutString(R, "c");
    PutInt(R, 0);
    PutInt(R, K);
    PutInt(R, 10);  // one ID, no Left and Top
    TBannerContainer Container;
    TMemoryStream S(R);
    EXPECT_THROW(Container.LoadFromStream(S), EReadError) << K;
  }
}
