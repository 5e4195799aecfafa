/*
 * Checks the shared StreamFunc() helper: little-endian integers, length-prefixed strings,
 * length-prefixed sub-streams, zlib compression and Base64. Many cases check that a bad or
 * oversized length fails with EReadError before anything is allocated, and what a failed read
 * leaves in the destination stream.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/uVnStreamFunc.h"
#include "support/Bytes.h"

using namespace tessellon;

namespace {
using testsupport::Bytes;
using testsupport::RandomBytes;

// Wraps the bytes in a memory stream for the reading tests.
TMemoryStream StreamOf(Bytes b) { return TMemoryStream(std::move(b)); }
}  // namespace

TEST(StreamFunc, IntegersAreLittleEndianAndRoundTrip) {
  TMemoryStream s;
  const auto& f = StreamFunc();
  f.WriteByte(0xAB, s);
  f.WriteWord(0x1234, s);
  f.WriteInteger(-2, s);
  f.WriteInteger(0x01020304, s);
  // -2 is written as FE FF FF FF, and 0x01020304 lowest byte first.
  EXPECT_EQ(s.Bytes(), (Bytes{0xAB, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0x04, 0x03, 0x02, 0x01}));
  s.SetPosition(0);
  EXPECT_EQ(f.ReadByte(s), 0xAB);
  EXPECT_EQ(f.ReadWord(s), 0x1234);
  // Checks only the language cast, not the stream.
  EXPECT_EQ(static_cast<std::int16_t>(0xFFFF), -1);
  EXPECT_EQ(f.ReadInteger(s), -2);
  EXPECT_EQ(f.ReadInteger(s), 0x01020304);
  // The stream is at its end, so one more byte cannot be read.
  EXPECT_THROW(f.ReadByte(s), EReadError);
}

TEST(StreamFunc, StringsKeepBytesAndRejectOverlongLengths) {
  const auto& f = StreamFunc();
  TMemoryStream s;
  // An explicit length keeps the embedded zero byte as part of the 10-byte string.
  const std::string text("Caf\xE9 \x00 end", 10);
  f.WriteString(text, s);
  f.WriteString("", s);
  // Each string is a 4-byte length and its bytes; the empty string is the length alone.
  EXPECT_EQ(s.Size(), 4 + 10 + 4);
  s.SetPosition(0);
  EXPECT_EQ(f.ReadString(s), text);
  EXPECT_EQ(f.ReadString(s), "");

  struct Case {
    Bytes bytes;
    bool throws;
    std::int64_t endPosition;
  };
  const Case cases[] = {
      {{0, 0, 0, 0, 'x'}, false, 4},               // zero length reads only the length
      {{0xFB, 0xFF, 0xFF, 0xFF, 'x'}, false, 4},   // negative length too
      {{5, 0, 0, 0, 'a', 'b'}, true, 0},           // longer than what is left
      {{0xFF, 0xFF, 0xFF, 0x7F}, true, 0},         // absurd length, nothing allocated
      {{1, 0}, true, 0},                           // truncated length
  };
  for (const Case& c : cases) {
    TMemoryStream in = StreamOf(c.bytes);
    if (c.throws) {
      EXPECT_THROW(f.ReadString(in), EReadError);
    } else {
      EXPECT_EQ(f.ReadString(in), "");
      EXPECT_EQ(in.Position(), c.endPosition);
    }
  }
}

TEST(StreamFunc, ReadCharsReadsExactlyCount) {
  const auto& f = StreamFunc();
  TMemoryStream s = StreamOf({'a', 'b', 'c'});
  // Reads exactly the given count; a request for more than what is left throws instead of
  // returning less.
  EXPECT_EQ(f.ReadChars(s, 2), "ab");
  EXPECT_EQ(f.ReadChars(s, 0), "");
  EXPECT_THROW(f.ReadChars(s, 2), EReadError);
}

TEST(StreamFunc, SubStreams) {
  const auto& f = StreamFunc();
  // An absent stream is four zero bytes and reads back empty at position 0.
  TMemoryStream out;
  f.WriteStream(nullptr, out);
  EXPECT_EQ(out.Bytes(), (Bytes{0, 0, 0, 0}));
  out.SetPosition(0);
  TMemoryStream dest = StreamOf({9, 9, 9});
  dest.SetPosition(2);
  // ReadStream replaces the destination's contents: a zero length empties it, even though it held
  // 3 bytes and sat at position 2, and leaves it at position 0.
  f.ReadStream(dest, out);
  EXPECT_EQ(dest.Size(), 0);
  EXPECT_EQ(dest.Position(), 0);

  // The whole source is written whatever its position, and more than one copy block.
  const Bytes big = RandomBytes(25003, 1);
  TMemoryStream src = StreamOf(big);
  // The source sits at 12345, yet all 25003 bytes are written behind a 4-byte length, and the
  // source is left at its end.
  src.SetPosition(12345);
  TMemoryStream packed;
  f.WriteStream(&src, packed);
  EXPECT_EQ(src.Position(), src.Size());
  EXPECT_EQ(packed.Size(), 4 + 25003);
  packed.SetPosition(0);
  TMemoryStream back;
  f.ReadStream(back, packed);
  EXPECT_EQ(back.Bytes(), big);
  EXPECT_EQ(back.Position(), 0);
  EXPECT_EQ(packed.Position(), packed.Size());
}

TEST(StreamFunc, ReadStreamRejectsBadLengthsBeforeAllocating) {
  const auto& f = StreamFunc();
  const Bytes cases[] = {
      {0xFF, 0xFF, 0xFF, 0xFF},              // negative
      {0x00, 0x00, 0x00, 0x40, 1, 2, 3},     // 1 GiB claimed, 3 bytes present
      {0x05, 0x00, 0x00, 0x00, 1, 2, 3, 4},  // one byte short
  };
  for (const Bytes& c : cases) {
    TMemoryStream in = StreamOf(c);
    TMemoryStream dest = StreamOf({1, 2});
    EXPECT_THROW(f.ReadStream(dest, in), EReadError);
    // Each failed read leaves the destination's two bytes in place.
    EXPECT_EQ(dest.Size(), 2);
  }
}

TEST(StreamFunc, CompressionRoundTripAndFailures) {
  const auto& f = StreamFunc();
  for (std::size_t n : {std::size_t(0), std::size_t(1), std::size_t(70000)}) {
    Bytes data = RandomBytes(n, 2);
    for (std::size_t i = 0; i < n / 2; ++i) data[i] = 'A';  // something compressible
    TMemoryStream src = StreamOf(data);
    // Compression starts from the beginning of the source whatever its position, since the result
    // matches all of the data.
    src.SetPosition(n / 3);
    TMemoryStream packed;
    f.CompressStream(src, packed);
    ASSERT_GE(packed.Size(), 6);
    EXPECT_EQ(packed.Memory()[0], 0x78);  // zlib header
    // The packed stream is left at position 0, ready to be decompressed directly.
    EXPECT_EQ(packed.Position(), 0);
    // Holds one byte beforehand, so the test shows the output replaces it.
    TMemoryStream back = StreamOf({1});
    f.DecompressStream(packed, back);
    EXPECT_EQ(back.Bytes(), data);
    EXPECT_EQ(back.Position(), 0);

    // Any damage shows as an empty result, never an error.
    TMemoryStream truncated = StreamOf(Bytes(packed.Bytes().begin(), packed.Bytes().end() - 5));
    TMemoryStream none = StreamOf({1, 2});
    f.DecompressStream(truncated, none);
    EXPECT_EQ(none.Size(), 0);
  }
  TMemoryStream notZlib = StreamOf({'h', 'e', 'l', 'l', 'o'});
  TMemoryStream out = StreamOf({7});
  f.DecompressStream(notZlib, out);
  EXPECT_EQ(out.Size(), 0);
  TMemoryStream empty;
  f.DecompressStream(empty, out);
  EXPECT_EQ(out.Size(), 0);
}

TEST(StreamFunc, DecompressionStopsAtTheSizeLimit) {
  const auto& f = StreamFunc();
  TMemoryStream zeros = StreamOf(Bytes(1 << 20, 0));
  TMemoryStream packed;
  f.CompressStream(zeros, packed);
  TMemoryStream out;
  // A limit of 1000 for 1 MiB of output gives an empty result, not a partial one.
  f.DecompressStream(packed, out, 1000);
  EXPECT_EQ(out.Size(), 0);
  f.DecompressStream(packed, out, 1 << 20);
  // A limit equal to the real size is enough.
  EXPECT_EQ(out.Size(), 1 << 20);
}

TEST(StreamFunc, Base64Encode) {
  const auto& f = StreamFunc();
  const std::pair<std::string, std::string> cases[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"},
      {std::string("\xFB\xFF\x00", 3), "+/8A"},
  };
  for (const auto& [plain, encoded] : cases) {
    TMemoryStream s = StreamOf(Bytes(plain.begin(), plain.end()));
    // The position is at the end, yet the whole content is encoded.
    s.SetPosition(s.Size());
    EXPECT_EQ(f.EncodeBase64(s), encoded);
  }
  // No line breaks even for long input.
  TMemoryStream big = StreamOf(RandomBytes(1000, 3));
  const std::string text = f.EncodeBase64(big);
  // 1000 bytes make 334 groups of three, the last one partly filled, and each group gives 4
  // characters: 1336.
  EXPECT_EQ(text.size(), 1336u);
  EXPECT_EQ(text.find('\n'), std::string::npos);
  TMemoryStream back;
  EXPECT_TRUE(f.DecodeBase64(text, back));
  EXPECT_EQ(back.Bytes(), big.Bytes());
}

TEST(StreamFunc, Base64Decode) {
  const auto& f = StreamFunc();
  struct Case {
    std::string text;
    bool ok;
    std::string bytes;
  };
  const Case cases[] = {
      {"", true, ""},
      {"Zg==", true, "f"},
      {"Zm8=", true, "fo"},
      {"Zm9vYmFy", true, "foobar"},
      {"+/8A", true, std::string("\xFB\xFF\x00", 3)},
      {"Zg", true, "f"},          // unpadded final group decodes as if padded
      {"Zm8", true, "fo"},
      {"Zm9vY", false, "foo"},    // one dangling character
      {"Zm9v\nYmFy", false, "foo"},  // a line break stops decoding; earlier bytes stay
      {"Zm 9v", false, ""},
      {"Zm9v*", false, "foo"},
  };
  for (const Case& c : cases) {
    // The destination starts with two bytes; every case checks them replaced, and a failed decode
    // keeps only what was decoded before the stop.
    TMemoryStream dest = StreamOf({'x', 'y'});
    EXPECT_EQ(f.DecodeBase64(c.text, dest), c.ok) << c.text;
    EXPECT_EQ(std::string(dest.Bytes().begin(), dest.Bytes().end()), c.bytes) << c.text;
  }
}
