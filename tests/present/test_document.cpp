// Animation documents: stream format, item records, registry and hostile input.
#include <gtest/gtest.h>

#include <string>

#include "AnimTestUtil.h"
#include "core/ImageCodecs.h"
#include "data/uVnStreamFunc.h"

using namespace tessellon;
using namespace animtest;

namespace {

// An item whose body is N bytes of a pattern, with one integer and one text property, so that both
// body forms and both streamed property kinds can be looked at.
class TTestItem : public TVnBGVBaseItem {
public:
  // Static, so instances made by the registry report whatever tag TScopedTestItem set for the
  // current test.
  static inline std::int32_t Tag = 300;
  std::int32_t GetTag() const override { return Tag; }
  const char* ClassName() const override { return "TTestItem"; }
  void WriteBody(TStream& S) const override {
    for (std::int32_t I = 0; I < BodySize; ++I) StreamFunc().WriteByte(std::uint8_t(I * 7), S);
  }
  void ReadBody(TStream& S) override {
    // The whole stream size is taken as the body length, so the loader must hand ReadBody a stream
    // holding just this item's body.
    BodySize = static_cast<std::int32_t>(S.Size());
    BodyOk = true;
    for (std::int32_t I = 0; I < BodySize; ++I) BodyOk = BodyOk && StreamFunc().ReadByte(S) == std::uint8_t(I * 7);
  }
  // The Obj property is listed but not written to the record; the compressed-body test expects
  // only the integer and the text after the body.
  TVnPropertyTable GetProperties() const override {
    return {TVnProperty::Int("Number", Number), TVnProperty::Str("Caption", Caption),
            TVnProperty::Obj("Note", "not streamed")};
  }
  // Returns false for any name other than Number or Caption.
  bool SetProperty(const TVnProperty& P) override {
    if (P.Name == "Number") Number = std::int32_t(P.Integer);
    else if (P.Name == "Caption") Caption = P.Text;
    else return false;
    return true;
  }
  std::int32_t BodySize = 0;
  bool BodyOk = false;
  std::int32_t Number = 0;
  std::string Caption;
};

// Registers TTestItem under a tag for one test.
class TScopedTestItem {
public:
  // The destructor unregisters the tag, so each test leaves the registry with only the built-in
  // classes.
  explicit TScopedTestItem(std::int32_t Tag) : FTag(Tag) {
    TTestItem::Tag = Tag;
    RegisterItemClass<TTestItem>(Tag);
  }
  ~TScopedTestItem() { UnregisterItemClass(FTag); }

private:
  std::int32_t FTag;
};

// One item record as written to a document: tag, body length and body, then the streamed
// properties.
Bytes ItemRecord(const TVnBGVBaseItem& Item) {
  TMemoryStream S;
  Item.WriteToStream(S);
  return S.Bytes();
}

// A document with one of everything, bodies long enough to be compressed included.
void FillSample(TVnBGVClass& Doc) {
  Doc.Width = 40;
  Doc.Height = 30;
  Doc.Extra = 0;
  AddBitmap(Doc, 1, MakePattern(12, 9, false));
  AddShape(Doc, 2, RectOutline(0, 0, 40, 30), 0xFF112233, 200, 1);
  std::vector<TFixedPoint> Star;
  for (int I = 0; I < 40; ++I) Star.push_back({(I * 7919) % (40 * kFixedOne), (I * 104729) % (30 * kFixedOne)});
  AddShape(Doc, 3, Star, 0x80FF8000, 77);
  AddPlace(Doc, 0, 2);
  AddPlace(Doc, 9, 3);
  AddFrame(Doc);
  AddPlace(Doc, 9, -1);
  AddFrame(Doc);
}

}  // namespace

// Loading into a filled document must drop its earlier items and size, not append to them.
TEST(AnimDocument, EmptyDocumentIs18BytesAndLoadsBackEmpty) {
  TVnBGVClass Doc;
  const Bytes Saved = Save(Doc);
  EXPECT_EQ(Saved, DocHeader(0, 0, 0));
  ASSERT_EQ(Saved.size(), 18u);

  TVnBGVClass Other;
  FillSample(Other);
  Load(Other, Saved);
  EXPECT_EQ(Other.Items().Count(), 0);
  EXPECT_EQ(Other.Width, 0);
  EXPECT_EQ(Other.Height, 0);
}

TEST(AnimDocument, RoundTripIsByteIdenticalAndKeepsEverything) {
  TVnBGVClass Doc;
  FillSample(Doc);
  // A negative Extra checks that the header integer keeps its sign through the round trip.
  Doc.Extra = -12345;
  const Bytes First = Save(Doc);

  TVnBGVClass Back;
  Load(Back, First);
  // Saving what was loaded reproduces the first bytes exactly, compressed bodies included.
  EXPECT_EQ(Save(Back), First);
  EXPECT_EQ(Back.Width, 40);
  EXPECT_EQ(Back.Height, 30);
  EXPECT_EQ(Back.Extra, -12345);
  ASSERT_EQ(Back.Items().Count(), Doc.Items().Count());
  for (std::int32_t I = 0; I < Doc.Items().Count(); ++I) {
    SCOPED_TRACE(I);
    EXPECT_STREQ(Back.Items().Items(I)->ClassName(), Doc.Items().Items(I)->ClassName());
    EXPECT_EQ(Back.Items().Items(I)->GetProperties(), Doc.Items().Items(I)->GetProperties());
    // Each loaded item's Owner points back at the list that holds it.
    EXPECT_EQ(Back.Items().Items(I)->Owner(), &Back.Items());
  }
  const auto* Bitmap = dynamic_cast<TVnBGVBitmapItem*>(Back.Items().Items(0));
  ASSERT_NE(Bitmap, nullptr);
  EXPECT_EQ(Bitmap->Image, MakePattern(12, 9, false));
  EXPECT_EQ(Bitmap->Image.DrawMode, TDrawMode::dmOpaque);
  const auto* Star = dynamic_cast<TVnBGVShape*>(Back.Items().Items(2));
  ASSERT_NE(Star, nullptr);
  EXPECT_EQ(Star->Polygon, dynamic_cast<TVnBGVShape*>(Doc.Items().Items(2))->Polygon);
}

TEST(AnimDocument, ItemRecordsOfTheBuiltInClasses) {
  TVnBGVShowFrame Frame;
  // Tag 1, body length 0, no properties.
  EXPECT_EQ(ItemRecord(Frame), (Bytes{1, 0}));

  TVnBGVPlaceObject Place;
  Place.Depth = 7;
  Place.SourceObjectID = -2;
  // Tag 3, an empty body, then Depth and SourceObjectID as 32-bit little-endian properties; -2 is
  // FE FF FF FF.
  EXPECT_EQ(ItemRecord(Place), (Bytes{3, 0, 7, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}));

  // Solid fill: the colour is in the body; FillID, FillColor and Alpha follow again as properties.
  TVnBGVShape Solid;
  Solid.ObjectID = 5;
  Solid.Alpha = 0x80;
  Solid.Polygon = {{1, 2}};
  // Tag 4, body length 22: a leading zero byte, Alpha, FillID, colour, point count 1 and one point
  // (1,2), so 2+4+4+4+8 = 22.
  Bytes Want = {4, 22, 0, 0x80};
  PutInt(Want, -1);
  PutInt(Want, std::int32_t(0xFF0000FF));
  PutInt(Want, 1);
  PutInt(Want, 1);
  PutInt(Want, 2);
  PutInt(Want, 5);
  PutInt(Want, -1);
  PutInt(Want, std::int32_t(0xFF0000FF));
  PutInt(Want, 0x80);
  EXPECT_EQ(ItemRecord(Solid), Want);

  // Pattern fill: no colour in the body.
  Solid.FillID = 9;
  Solid.Polygon.clear();
  // Length 10 is 2 + FillID + a point count of 0; without the 4-byte colour the body shrinks.
  Want = {4, 10, 0, 0x80};
  PutInt(Want, 9);
  PutInt(Want, 0);
  PutInt(Want, 5);
  PutInt(Want, 9);
  PutInt(Want, std::int32_t(0xFF0000FF));
  PutInt(Want, 0x80);
  EXPECT_EQ(ItemRecord(Solid), Want);

  // An empty bitmap is format 0 with size 0.
  TVnBGVBitmapItem Empty;
  Empty.ObjectID = 3;
  // Tag 2, body of 5 bytes: format byte 0 and a 32-bit image size of 0, followed by the ObjectID
  // property.
  Want = {2, 5, 0, 0, 0, 0, 0};
  PutInt(Want, 3);
  EXPECT_EQ(ItemRecord(Empty), Want);
}

TEST(AnimDocument, ShapeDefaults) {
  TVnBGVShape Shape;
  EXPECT_EQ(Shape.FillID, -1);
  EXPECT_EQ(Shape.FillColor, 0xFF0000FFu);
  EXPECT_EQ(Shape.Alpha, 255);
  EXPECT_EQ(Shape.GetTag(), 4);
}

TEST(AnimDocument, BodiesFrom255BytesOnAreCompressedAndTagsFrom255OnTakeThreeBytes) {
  struct TCase {
    std::int32_t Tag;
    std::int32_t BodySize;
  };
  // 254 stays in the one-byte length form, 255 is the first compressed size, tag 300 checks the
  // three-byte tag with an empty body, and tag 77 a one-byte tag with a 4000-byte body.
  for (const TCase C : {TCase{254, 254}, TCase{255, 255}, TCase{300, 0}, TCase{77, 4000}}) {
    SCOPED_TRACE(C.Tag);
    TScopedTestItem Registered(C.Tag);
    TTestItem Item;
    Item.BodySize = C.BodySize;
    Item.Number = -7;
    Item.Caption = "abc";
    const Bytes Record = ItemRecord(Item);

    const std::size_t TagBytes = C.Tag < 255 ? 1 : 3;
    if (C.Tag >= 255) {
      EXPECT_EQ(Record[0], 255);
      // A long tag is 255 followed by the tag as a 16-bit little-endian value.
      EXPECT_EQ(Record[1] | (Record[2] << 8), C.Tag);
    } else {
      EXPECT_EQ(Record[0], C.Tag);
    }
    std::size_t BodyEnd;
    if (C.BodySize < 255) {
      EXPECT_EQ(Record[TagBytes], C.BodySize);
      BodyEnd = TagBytes + 1 + C.BodySize;
    } else {
      EXPECT_EQ(Record[TagBytes], 255);
      // The packed data starts after the tag, the 255 marker and the 4-byte packed length, and
      // ends before the 11 property bytes (4 + 4 + 3).
      TMemoryStream Packed(Bytes(Record.begin() + TagBytes + 5, Record.end() - 11));
      TMemoryStream Plain;
      StreamFunc().DecompressStream(Packed, Plain);
      EXPECT_EQ(Plain.Size(), C.BodySize);
      std::int32_t M = 0;
      // The packed length is little-endian and gives where the properties begin.
      for (int I = 0; I < 4; ++I) M |= Record[TagBytes + 1 + I] << (8 * I);
      BodyEnd = TagBytes + 5 + std::size_t(M);
    }
    // Properties: the integer and the text; the object property is not stored.
    Bytes Props;
    PutInt(Props, -7);
    PutInt(Props, 3);
    Props.insert(Props.end(), {'a', 'b', 'c'});
    EXPECT_EQ(Bytes(Record.begin() + std::ptrdiff_t(BodyEnd), Record.end()), Props);

    Bytes Doc = DocHeader(1, 1, 1);
    Doc.insert(Doc.end(), Record.begin(), Record.end());
    TVnBGVClass Back;
    Load(Back, Doc);
    ASSERT_EQ(Back.Items().Count(), 1);
    auto* Read = dynamic_cast<TTestItem*>(Back.Items().Items(0));
    ASSERT_NE(Read, nullptr);
    EXPECT_EQ(Read->BodySize, C.BodySize);
    EXPECT_TRUE(Read->BodyOk);
    EXPECT_EQ(Read->Number, -7);
    EXPECT_EQ(Read->Caption, "abc");
    // The loaded item saves back to the same document bytes, so the compressed form is reproduced
    // exactly.
    EXPECT_EQ(Save(Back), Doc);
  }
}

TEST(AnimDocument, ShortCountFormAndUnknownTagsAreSkippedRecordByRecord) {
  // Records of classes nobody registered, short and compressed, between known items. Their
  // properties are not part of what a plain item reads, so the test classes here have none.
  class TUnknown : public TVnBGVBaseItem {
  public:
    TUnknown(std::int32_t Tag, std::int32_t Size) : FTag(Tag), FSize(Size) {}
    std::int32_t GetTag() const override { return FTag; }
    void WriteBody(TStream& S) const override {
      for (std::int32_t I = 0; I < FSize; ++I) StreamFunc().WriteByte(std::uint8_t(I), S);
    }
    std::int32_t FTag, FSize;
  };
  TVnBGVPlaceObject Place;
  Place.Depth = 4;
  Place.SourceObjectID = 8;

  // Version 1, width 3, height 2, extra 99, then a single count byte of 5 in place of 255 and a
  // 32-bit count.
  Bytes Doc = {1};
  PutInt(Doc, 3);
  PutInt(Doc, 2);
  PutInt(Doc, 99);
  PutByte(Doc, 5);  // short count form
  for (const Bytes& R : {ItemRecord(TUnknown(77, 10)), ItemRecord(Place), ItemRecord(TUnknown(1000, 5000)),
                         ItemRecord(TUnknown(0, 0)), ItemRecord(TVnBGVShowFrame())})
    Doc.insert(Doc.end(), R.begin(), R.end());

  TVnBGVClass Back;
  Load(Back, Doc);
  EXPECT_EQ(Back.Width, 3);
  EXPECT_EQ(Back.Height, 2);
  EXPECT_EQ(Back.Extra, 99);
  // Of the five records only the place and the frame have registered classes, and they keep their
  // order.
  ASSERT_EQ(Back.Items().Count(), 2);
  auto* ReadPlace = dynamic_cast<TVnBGVPlaceObject*>(Back.Items().Items(0));
  ASSERT_NE(ReadPlace, nullptr);
  EXPECT_EQ(ReadPlace->Depth, 4);
  EXPECT_EQ(ReadPlace->SourceObjectID, 8);
  EXPECT_NE(dynamic_cast<TVnBGVShowFrame*>(Back.Items().Items(1)), nullptr);
}

TEST(AnimDocument, AVersionOtherThanOneLoadsAsAnEmptyDocument) {
  for (std::uint8_t Version : {0, 2, 255}) {
    Bytes Doc = DocHeader(5, 5, 1);
    Doc[0] = Version;
    // A frame record follows the header but is ignored, and the frame already in the document is
    // removed as well.
    PutByte(Doc, 1);
    PutByte(Doc, 0);
    TVnBGVClass Back;
    AddFrame(Back);
    EXPECT_NO_THROW(Load(Back, Doc));
    EXPECT_EQ(Back.Items().Count(), 0);
  }
}

TEST(AnimDocument, PropertyValuesWinOverTheBody) {
  // Body says Alpha 255, FillID -1, colour red; the properties say 128, -1, green.
  TVnBGVShape Shape;
  Shape.Alpha = 255;
  Shape.FillColor = 0xFFFF0000;
  Shape.Polygon = RectOutline(0, 0, 1, 1);
  TMemoryStream Body;
  Shape.WriteBody(Body);
  // The rectangle's body is 2+4+4+4+32 = 46 bytes, small enough for the one-byte length form.
  Bytes Record = {4, std::uint8_t(Body.Size())};
  Record.insert(Record.end(), Body.Bytes().begin(), Body.Bytes().end());
  PutInt(Record, 6);
  PutInt(Record, -1);
  PutInt(Record, std::int32_t(0xFF00FF00));
  // 128 + 768 is 896; only its low byte, 128, reaches Alpha.
  PutInt(Record, 128 + 256 * 3);  // a byte property keeps the low byte

  Bytes Doc = DocHeader(1, 1, 1);
  Doc.insert(Doc.end(), Record.begin(), Record.end());
  TVnBGVClass Back;
  Load(Back, Doc);
  auto* Read = dynamic_cast<TVnBGVShape*>(Back.Items().Items(0));
  ASSERT_NE(Read, nullptr);
  EXPECT_EQ(Read->Alpha, 128);
  EXPECT_EQ(Read->FillColor, 0xFF00FF00u);
  EXPECT_EQ(Read->ObjectID, 6);
  EXPECT_EQ(Read->Polygon, RectOutline(0, 0, 1, 1));
}

TEST(AnimDocument, NonBmpBitmapFormatLeavesTheImageEmpty) {
  // Format 7 with three data bytes; the record loads without an error, but no image is made.
  Bytes Body = {7};
  PutInt(Body, 3);
  Body.insert(Body.end(), {1, 2, 3});
  Bytes Doc = DocHeader(1, 1, 1);
  PutByte(Doc, 2);
  PutByte(Doc, std::uint8_t(Body.size()));
  Doc.insert(Doc.end(), Body.begin(), Body.end());
  PutInt(Doc, 42);
  TVnBGVClass Back;
  Load(Back, Doc);
  auto* Read = dynamic_cast<TVnBGVBitmapItem*>(Back.Items().Items(0));
  ASSERT_NE(Read, nullptr);
  EXPECT_TRUE(Read->Image.Empty());
  EXPECT_EQ(Read->ObjectID, 42);
}

TEST(AnimDocument, PropertyTablesListPublishedPropertiesInDeclarationOrder) {
  auto Names = [](const TVnBGVBaseItem& Item) {
    std::vector<std::string> Result;
    for (const auto& P : Item.GetProperties()) Result.push_back(P.Name);
    return Result;
  };
  using Names_t = std::vector<std::string>;
  EXPECT_EQ(Names(TVnBGVShowFrame()), Names_t{});
  EXPECT_EQ(Names(TVnBGVBitmapItem()), Names_t{"ObjectID"});
  EXPECT_EQ(Names(TVnBGVPlaceObject()), (Names_t{"Depth", "SourceObjectID"}));
  EXPECT_EQ(Names(TVnBGVShape()), (Names_t{"ObjectID", "FillID", "FillColor", "Alpha"}));
  EXPECT_EQ(TVnBGVShape().GetProperties()[2].Integer, 0xFF0000FF);  // colours as unsigned values

  TVnBGVClass Doc;
  Doc.Width = 3;
  Doc.Height = 4;
  // Only Width and Height are document properties; Extra is not among them.
  EXPECT_EQ(Doc.GetProperties(), (TVnPropertyTable{TVnProperty::Int("Width", 3), TVnProperty::Int("Height", 4)}));
}

TEST(AnimDocument, RegistryHoldsTheBuiltInClassesAndTakesNewOnes) {
  struct TCase {
    std::int32_t Tag;
    const char* Name;
  };
  for (const TCase C : {TCase{1, "TVnBGVShowFrame"}, TCase{2, "TVnBGVBitmapItem"}, TCase{3, "TVnBGVPlaceObject"},
                        TCase{4, "TVnBGVShape"}}) {
    auto Item = CreateBGVItem(C.Tag);
    ASSERT_NE(Item, nullptr);
    EXPECT_STREQ(Item->ClassName(), C.Name);
    EXPECT_EQ(Item->GetTag(), C.Tag);
  }
  // Tag 0 and tag 5 have no class until one is registered.
  EXPECT_EQ(CreateBGVItem(0), nullptr);
  EXPECT_EQ(CreateBGVItem(5), nullptr);
  {
    TScopedTestItem Registered(5);
    auto Item = CreateBGVItem(5);
    ASSERT_NE(Item, nullptr);
    EXPECT_STREQ(Item->ClassName(), "TTestItem");
  }
  EXPECT_EQ(CreateBGVItem(5), nullptr);
  // Once the scoped registration ends, only the four built-in classes remain.
  EXPECT_EQ(ItemClasses().size(), 4u);
}

TEST(AnimDocument, ItemsAreOwnedByTheList) {
  // Static so the local class can reach the counter without a capture.
  static int Alive = 0;
  class TCounted : public TVnBGVBaseItem {
  public:
    TCounted() { ++Alive; }
    ~TCounted() override { --Alive; }
  };
  {
    TVnBGVClass Doc;
    // Add takes ownership; Delete and Clear destroy the items they remove, and the document's
    // destructor destroys the one added last.
    Doc.Items().Add(std::make_unique<TCounted>());
    Doc.Items().Add(std::make_unique<TCounted>());
    Doc.Items().Add(std::make_unique<TCounted>());
    EXPECT_EQ(Alive, 3);
    Doc.Items().Delete(1);
    EXPECT_EQ(Alive, 2);
    Doc.Clear();
    EXPECT_EQ(Alive, 0);
    Doc.Items().Add(std::make_unique<TCounted>());
  }
  EXPECT_EQ(Alive, 0);
}

TEST(AnimDocument, AssignCopiesThroughTheStreamForm) {
  TVnBGVClass Doc;
  FillSample(Doc);
  TVnBGVClass Copy;
  Copy.Assign(Doc);
  EXPECT_EQ(Save(Copy), Save(Doc));
  // The copy holds its own item objects, not pointers to the source's.
  EXPECT_NE(Copy.Items().Items(0), Doc.Items().Items(0));
}

// --- hostile input ---------------------------------------------------------------------------------

TEST(AnimDocumentHostile, EveryTruncationFailsCleanlyAndLeavesNoItems) {
  // Every prefix from 1 byte to one short of the full length must throw, either as a read error or
  // as an image error when cut bitmap data reaches the decoder, and the frame added beforehand
  // must be gone as well.
  TVnBGVClass Doc;
  FillSample(Doc);
  const Bytes Full = Save(Doc);
  for (std::size_t N = 1; N < Full.size(); ++N) {
    TVnBGVClass Back;
    AddFrame(Back);
    try {
      Load(Back, Bytes(Full.begin(), Full.begin() + std::ptrdiff_t(N)));
      ADD_FAILURE() << "no error at length " << N;
    } catch (const EReadError&) {
    } catch (const EImageError&) {
    }
    EXPECT_EQ(Back.Items().Count(), 0) << N;
  }
}

TEST(AnimDocumentHostile, CountsAndLengthsBeyondTheStreamAreReadErrors) {
  struct TCase {
    const char* What;
    Bytes Data;
  };
  std::vector<TCase> Cases;
  {
    // The counts claim records that never follow: 0x7FFFFFFF of them, or -1.
    Cases.push_back({"huge count", DocHeader(1, 1, 0x7FFFFFFF)});
    Cases.push_back({"negative count", DocHeader(1, 1, -1)});
    Bytes D = DocHeader(1, 1, 3);
    D.insert(D.end(), {1, 0, 1, 0});  // two of three records
    Cases.push_back({"count beyond the records", D});
  }
  auto WithRecord = [](const Bytes& Record) {
    Bytes D = DocHeader(4, 4, 1);
    D.insert(D.end(), Record.begin(), Record.end());
    return D;
  };
  {
    // Frame records using the compressed form (255 after the tag) with a 32-bit packed length that
    // is too large, negative, zero or covers bytes that do not inflate.
    Bytes R = {1, 255};
    PutInt(R, 0x7FFFFFF0);
    R.insert(R.end(), {0x78, 0x9C});
    Cases.push_back({"compressed size beyond the stream", WithRecord(R)});
    R = {1, 255};
    PutInt(R, -5);
    Cases.push_back({"negative compressed size", WithRecord(R)});
    R = {1, 255};
    PutInt(R, 0);
    Cases.push_back({"empty compressed body", WithRecord(R)});
    R = {1, 255};
    PutInt(R, 6);
    R.insert(R.end(), {'n', 'o', 't', 'z', 'i', 'p'});
    Cases.push_back({"compressed body that does not inflate", WithRecord(R)});
    // The length byte promises 200 body bytes, but only three follow.
    R = {1, 200, 1, 2, 3};
    Cases.push_back({"short body beyond the stream", WithRecord(R)});
  }
  {
    // Shape body: a zero byte, Alpha 255, FillID -1, colour 0, then a point count far larger than
    // the bytes that follow; four zero integers stand in for the properties.
    Bytes Body = {0, 255};
    PutInt(Body, -1);
    PutInt(Body, 0);
    PutInt(Body, 0x10000000);  // points the body cannot hold
    PutInt(Body, 0);
    Bytes R = {4, std::uint8_t(Body.size())};
    R.insert(R.end(), Body.begin(), Body.end());
    for (int I = 0; I < 4; ++I) PutInt(R, 0);
    Cases.push_back({"shape point count", WithRecord(R)});
    Body = {0, 255};
    PutInt(Body, -1);
    PutInt(Body, 0);
    PutInt(Body, -3);
    R = {4, std::uint8_t(Body.size())};
    R.insert(R.end(), Body.begin(), Body.end());
    for (int I = 0; I < 4; ++I) PutInt(R, 0);
    Cases.push_back({"negative point count", WithRecord(R)});
  }
  {
    // Format 0 with an image size of 100000, while only two bytes follow in the body.
    Bytes Body = {0};
    PutInt(Body, 100000);
    Body.insert(Body.end(), {'B', 'M'});
    Bytes R = {2, std::uint8_t(Body.size())};
    R.insert(R.end(), Body.begin(), Body.end());
    PutInt(R, 1);
    Cases.push_back({"bitmap size beyond the body", WithRecord(R)});
    Body = {0};
    PutInt(Body, -2);
    R = {2, std::uint8_t(Body.size())};
    R.insert(R.end(), Body.begin(), Body.end());
    PutInt(R, 1);
    Cases.push_back({"negative bitmap size", WithRecord(R)});
  }
  {
    TVnBGVPlaceObject Place;
    Bytes R = ItemRecord(Place);
    // Dropping the last byte leaves SourceObjectID one byte short.
    R.pop_back();
    Cases.push_back({"properties cut short", WithRecord(R)});
    TVnBGVShape Shape;
    Shape.Polygon = RectOutline(0, 0, 2, 2);
    R = ItemRecord(Shape);
    R[1] = 10;  // body length says fewer bytes than the body has: the rest is read as properties
    R.resize(R.size() - 30);
    Cases.push_back({"body length too short", WithRecord(R)});
  }
  for (const TCase& C : Cases) {
    TVnBGVClass Back;
    // Each case must throw EReadError and leave the document with no items.
    EXPECT_THROW(Load(Back, C.Data), EReadError) << C.What;
    EXPECT_EQ(Back.Items().Count(), 0) << C.What;
  }
}

TEST(AnimDocumentHostile, BitmapThatDoesNotDecodeIsAnImageError) {
  // Twenty bytes counting up from 'B', so the data does not begin with 'BM', and decoding fails
  // with EImageError rather than a read error.
  Bytes Body = {0};
  PutInt(Body, 20);
  for (int I = 0; I < 20; ++I) Body.push_back(std::uint8_t('B' + I));
  Bytes Doc = DocHeader(1, 1, 1);
  PutByte(Doc, 2);
  PutByte(Doc, std::uint8_t(Body.size()));
  Doc.insert(Doc.end(), Body.begin(), Body.end());
  PutInt(Doc, 1);
  TVnBGVClass Back;
  EXPECT_THROW(Load(Back, Doc), EImageError);
  EXPECT_EQ(Back.Items().Count(), 0);
}
