/*
 * Checks how script parameters, script items, action items and action groups write and read their
 * nested stream formats, and how these objects behave in memory. The helpers build expected
 * streams by hand with ByteWriter, so each test compares real output against an independent
 * layout. Each level opens with its marker, carries chunks of code, declared size and payload, and
 * closes with its end code and a zero. The reading tests cover round trips, skipping foreign
 * chunks by size, appending on load, error types and messages, truncation and refused sizes. The
 * object tests cover Assign, unique action IDs drawn from a replaceable random source, list upkeep
 * when components are freed or moved, and dispatch through a global execute handler swapped by
 * scoped guards.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/uScriptAction.h"
#include "FilesTestSupport.h"
#include "services/uVnConfig.h"

using namespace tessellon;
using namespace tessellon::scriptstream;
using filestest::ByteWriter;
using filestest::Bytes;
using filestest::StreamOf;

namespace {

// Saves the list into a fresh memory stream and returns its bytes, so a parameter list can be
// embedded in a hand-built script stream.
Bytes ParamBytes(const TScriptParameter& P) {
  TMemoryStream s;
  P.SaveToStream(s);
  return s.Bytes();
}

// The same as ParamBytes for any object with SaveToStream; used for script items, actions and
// groups alike.
template <class T>
Bytes SaveBytes(const T& Object) {
  TMemoryStream s;
  Object.SaveToStream(s);
  return s.Bytes();
}

// A script item stream built by hand: one item chunk with the given parameter stream.
Bytes ScriptStream(std::int32_t ID, const Bytes& Params) {
  // The declared chunk size is the parameter length plus 12, matching what TScriptItem writes:
  // with the 12-byte empty list that gives the 24 checked at byte 8 in the first test.
  return ByteWriter()
      .I32(kScriptMarker)
      .I32(kScriptChunk).I32(std::int32_t(Params.size()) + 12).I32(ID).I32(std::int32_t(Params.size())).Raw(Params)
      .I32(kScriptEnd).I32(0)
      .Get();
}

// Twelve bytes: the parameter marker, the end code and a zero; this is the fixed output of an
// empty TScriptParameter.
Bytes EmptyParams() { return ByteWriter().I32(kParamMarker).I32(kParamEnd).I32(0).Get(); }

// An action item stream: info chunk, then one chunk per script stream.
Bytes ActionStream(std::int32_t ID, const std::string& Caption, const std::vector<Bytes>& Scripts) {
  ByteWriter w;
  // The info chunk declares the caption length plus 8; each script then gets its own chunk,
  // declared as its length plus 4, holding that length and the raw bytes.
  w.I32(kActionMarker).I32(kActionInfoChunk).I32(std::int32_t(Caption.size()) + 8).I32(ID).Counted(Caption);
  for (const Bytes& s : Scripts) w.I32(kActionScriptChunk).I32(std::int32_t(s.size()) + 4).I32(std::int32_t(s.size())).Raw(s);
  w.I32(kActionEnd).I32(0);
  return w.Get();
}

// Action chunks come before the caption chunk, the order TActionGroup writes, as the third test
// checks.
Bytes GroupStream(const std::string& Caption, const std::vector<Bytes>& Actions) {
  ByteWriter w;
  w.I32(kGroupMarker);
  for (const Bytes& a : Actions) w.I32(kGroupActionChunk).I32(std::int32_t(a.size()) + 4).I32(std::int32_t(a.size())).Raw(a);
  w.I32(kGroupCaptionChunk).I32(std::int32_t(Caption.size()) + 4).Counted(Caption).I32(kGroupEnd).I32(0);
  return w.Get();
}

// Draws a fixed sequence, then repeats its last value.
class TScriptedRandom : public TVnStandardFunc {
public:
  explicit TScriptedRandom(std::vector<int> Values) : FValues(std::move(Values)) {}
  // Records every requested maximum, and after 1000 draws throws so that an ID search that never
  // ends fails the test instead of hanging it.
  int RandomInt(int Max) override {
    if (Maxima.size() > 1000) throw std::runtime_error("drawing without end");
    Maxima.push_back(Max);
    // The index is clamped to the last position, so once the list is used up every further draw
    // returns its final value.
    const int v = FValues[std::min(FNext, FValues.size() - 1)];
    ++FNext;
    return v;
  }
  // The Max argument of each call in order; the ID test requires every one to be 2147483647.
  std::vector<int> Maxima;

private:
  std::vector<int> FValues;
  std::size_t FNext = 0;
};

// Installs F as the global standard-function source for the guard's lifetime and puts the previous
// one back on destruction, so the scripted random source cannot leak into other tests.
class ScopedStandardFunc {
public:
  explicit ScopedStandardFunc(TVnStandardFunc* F) : FOld(SetStandardFunc(F)) {}
  ~ScopedStandardFunc() { SetStandardFunc(FOld); }

private:
  TVnStandardFunc* FOld;
};

// Installs H as the global script execute handler and moves the previous handler back on
// destruction; passing nullptr runs with no handler at all.
class ScopedExecutor {
public:
  explicit ScopedExecutor(TScriptExecuteHandler H) : FOld(SetScriptExecuteHandler(std::move(H))) {}
  ~ScopedExecutor() { SetScriptExecuteHandler(std::move(FOld)); }

private:
  TScriptExecuteHandler FOld;
};

}  // namespace

// --- formats written ---------------------------------------------------------------------------

TEST(ScriptStreams, EmptyParameterListAndEmptyScriptItemHaveTheirFixedBytes) {
  TScriptParameter empty;
  // An empty list is marker, end code and a zero length, 12 bytes in total.
  EXPECT_EQ(ParamBytes(empty), (Bytes{0xEE, 0xED, 0xDE, 0x00, 0xE0, 0xED, 0xDE, 0x00, 0x00, 0x00, 0x00, 0x00}));

  TScriptItem item;
  const Bytes written = SaveBytes(item);
  ASSERT_EQ(written.size(), 40u);
  EXPECT_EQ(written, ScriptStream(0, EmptyParams()));
  EXPECT_EQ(written[8], 24);  // the item chunk's size: ID, P and 12 bytes of parameters
}

TEST(ScriptStreams, ParametersAreWrittenAsKindSizeAndBytes) {
  TScriptParameter p;
  p.AddText("abc");
  p.AddInteger(-2);
  p.Add(9, 0, nullptr);
  // Each parameter chunk declares 8 plus its data length for the kind and size fields: 8 + 3 = 11
  // for "abc", 8 + 4 = 12 for the integer, and 8 for the empty kind-9 item.
  const Bytes expected = ByteWriter()
                             .I32(kParamMarker)
                             .I32(kParamChunk).I32(11).I32(2).I32(3).Chars("abc")
                             .I32(kParamChunk).I32(12).I32(1).I32(4).I32(-2)
                             .I32(kParamChunk).I32(8).I32(9).I32(0)
                             .I32(kParamEnd).I32(0)
                             .Get();
  EXPECT_EQ(ParamBytes(p), expected);
  EXPECT_EQ(p.Items(0).Kind, kScriptParamText);
  EXPECT_EQ(p.Items(0).Size(), 3);
  EXPECT_EQ(p.Items(0).AsText(), "abc");
  EXPECT_EQ(p.Items(1).AsInteger(), -2);
}

TEST(ScriptStreams, ActionGroupIsWrittenActionsFirstThenCaption) {
  TActionGroup group;
  group.SetCaption("Menu");
  TActionItem* a = group.AddAction();
  a->SetCaption("Go");
  TScriptItem* s = a->AddScript();
  s->SetID(15);
  s->Parameter().AddText("x");

  TScriptParameter params;
  params.AddText("x");
  // The action's ID was drawn when it was added, so the expected stream takes it from a->ID()
  // rather than a literal.
  const Bytes expected = GroupStream("Menu", {ActionStream(a->ID(), "Go", {ScriptStream(15, ParamBytes(params))})});
  EXPECT_EQ(SaveBytes(group), expected);
}

// --- reading -----------------------------------------------------------------------------------

TEST(ScriptStreams, ActionItemRoundTripsUnchanged) {
  const Bytes stream = ActionStream(7, "Hi", {ScriptStream(3, EmptyParams())});
  TActionItem item;
  TMemoryStream in = StreamOf(stream);
  item.LoadFromStream(in);
  EXPECT_EQ(item.ID(), 7);
  EXPECT_EQ(item.Caption(), "Hi");
  ASSERT_EQ(item.ScriptCount(), 1);
  EXPECT_EQ(item.Scripts(0)->ID(), 3);
  EXPECT_EQ(item.Scripts(0)->Parameter().Count(), 0);
  // Scripts read from the stream get the action both as their action owner and as their component
  // owner.
  EXPECT_EQ(item.Scripts(0)->ActionOwner(), &item);
  EXPECT_EQ(item.Scripts(0)->Owner(), &item);
  EXPECT_EQ(SaveBytes(item), stream);
}

TEST(ScriptStreams, NestedGroupRoundTripsByteForByte) {
  TScriptParameter p1;
  p1.AddText("page.htm");
  p1.AddInteger(640);
  p1.Add(77, 3, "\x01\x00\xFF");  // a kind this program never makes is kept as bytes
  // The caption's non-ASCII byte checks that captions are kept as raw bytes; 2147483646 is the
  // largest ID the group draws, here with an empty caption and no scripts.
  const Bytes stream = GroupStream(
      "Caf\xE9",
      {ActionStream(11, "One", {ScriptStream(13, ParamBytes(p1)), ScriptStream(-1, EmptyParams())}),
       ActionStream(2147483646, "", {}), ActionStream(0, "Two", {ScriptStream(28, EmptyParams())})});
  TActionGroup group;
  TMemoryStream in = StreamOf(stream);
  group.LoadFromStream(in);
  // The reader must consume exactly the stream, no more and no less.
  EXPECT_EQ(in.Position(), in.Size());
  ASSERT_EQ(group.ActionCount(), 3);
  EXPECT_EQ(group.Caption(), "Caf\xE9");
  // The IDs in the stream replace the drawn ones.
  EXPECT_EQ(group.Actions(0)->ID(), 11);
  EXPECT_EQ(group.Actions(1)->ID(), 2147483646);
  EXPECT_EQ(group.Actions(0)->ActionGroup(), &group);
  // IDs loaded from the stream count for the group's uniqueness check.
  EXPECT_TRUE(group.HasActionID(2147483646));
  const TScriptParameter& read = group.Actions(0)->Scripts(0)->Parameter();
  ASSERT_EQ(read.Count(), 3);
  EXPECT_EQ(read.Items(2).Kind, 77);
  EXPECT_EQ(read.Items(2).Data, (Bytes{1, 0, 0xFF}));
  EXPECT_EQ(SaveBytes(group), stream);
}

TEST(ScriptStreams, UnknownChunksAreSkippedBySize) {
  // The chunk with code 0x12345678 declares 5 bytes; the reader must skip exactly those so the
  // chunk holding "b" is still found.
  const Bytes params = ByteWriter()
                           .I32(kParamMarker)
                           .I32(kParamChunk).I32(9).I32(2).I32(1).Chars("a")
                           .I32(0x12345678).I32(5).Chars("12345")
                           .I32(kParamChunk).I32(9).I32(2).I32(1).Chars("b")
                           .I32(kParamEnd).I32(0)
                           .Get();
  TScriptParameter p;
  TMemoryStream in = StreamOf(params);
  p.LoadFromStream(in);
  ASSERT_EQ(p.Count(), 2);
  EXPECT_EQ(p.Items(0).AsText(), "a");
  EXPECT_EQ(p.Items(1).AsText(), "b");

  // The same in every other reader: a foreign chunk before the known ones changes nothing.
  const Bytes foreign = ByteWriter().I32(0x00ABCDEF).I32(3).Chars("xyz").Get();
  Bytes script = ScriptStream(4, EmptyParams());
  // Inserted right after the 4-byte marker, so the foreign chunk comes before every known chunk.
  script.insert(script.begin() + 4, foreign.begin(), foreign.end());
  TScriptItem item;
  TMemoryStream sin = StreamOf(script);
  item.LoadFromStream(sin);
  EXPECT_EQ(item.ID(), 4);

  Bytes action = ActionStream(5, "A", {});
  action.insert(action.begin() + 4, foreign.begin(), foreign.end());
  Bytes group = GroupStream("G", {action});
  // Foreign chunks go into both the action and the group stream, testing the action and group
  // readers together.
  group.insert(group.begin() + 4, foreign.begin(), foreign.end());
  TActionGroup g;
  TMemoryStream gin = StreamOf(group);
  g.LoadFromStream(gin);
  ASSERT_EQ(g.ActionCount(), 1);
  EXPECT_EQ(g.Actions(0)->ID(), 5);
  EXPECT_EQ(g.Caption(), "G");
}

TEST(ScriptStreams, LoadingAppendsToWhatIsThere) {
  TScriptParameter p;
  p.AddText("old");
  TScriptParameter src;
  src.AddText("new1");
  src.AddInteger(2);
  TMemoryStream in = StreamOf(ParamBytes(src));
  // Loading keeps "old" and adds the two read items after it.
  p.LoadFromStream(in);
  ASSERT_EQ(p.Count(), 3);
  EXPECT_EQ(p.Items(0).AsText(), "old");
  EXPECT_EQ(p.Items(1).AsText(), "new1");
  EXPECT_EQ(p.Items(2).AsInteger(), 2);

  TActionItem a;
  a.AddScript()->SetID(1);
  TMemoryStream ain = StreamOf(ActionStream(0, "", {ScriptStream(2, EmptyParams())}));
  a.LoadFromStream(ain);
  ASSERT_EQ(a.ScriptCount(), 2);
  EXPECT_EQ(a.Scripts(1)->ID(), 2);
}

TEST(ScriptStreams, ZeroSizedBlocksAreEmpty) {
  // A script whose parameter block is empty has no parameters; an empty script or action block
  // still makes a (default) item.
  TScriptItem item;
  // A parameter block of length zero: the script reader must not call the parameter reader and
  // still keep ID 6.
  TMemoryStream sin = StreamOf(ScriptStream(6, {}));
  item.LoadFromStream(sin);
  EXPECT_EQ(item.ID(), 6);
  EXPECT_EQ(item.Parameter().Count(), 0);

  TActionItem a;
  // An empty script block yields one script with the default ID 0.
  TMemoryStream ain = StreamOf(ActionStream(1, "x", {Bytes{}}));
  a.LoadFromStream(ain);
  ASSERT_EQ(a.ScriptCount(), 1);
  EXPECT_EQ(a.Scripts(0)->ID(), 0);

  TActionGroup g;
  TMemoryStream gin = StreamOf(GroupStream("", {Bytes{}}));
  g.LoadFromStream(gin);
  EXPECT_EQ(g.ActionCount(), 1);
}

TEST(ScriptStreams, WrongMarkersRaiseTheirMessages) {
  // Runs f and returns the message of any EVnError it throws, or "(no error)"; the specific error
  // classes are caught through this base.
  auto message = [](const std::function<void()>& f) -> std::string {
    try {
      f();
    } catch (const EVnError& e) {
      return e.what();
    }
    return "(no error)";
  };
  // A script item stream that begins with its chunk code instead of its marker.
  Bytes script = ScriptStream(1, EmptyParams());
  // Dropping the 4-byte marker leaves the chunk code where the marker should be.
  script.erase(script.begin(), script.begin() + 4);
  TMemoryStream sin = StreamOf(script);
  TScriptItem item;
  EXPECT_THROW(item.LoadFromStream(sin), EScriptItemErr);
  // Rewound so the same bytes fail a second time, now to read the message.
  sin.SetPosition(0);
  EXPECT_EQ(message([&] { item.LoadFromStream(sin); }), "Invalid script item stream.");

  // A script item marker where a parameter list marker is expected.
  TMemoryStream pin = StreamOf(ByteWriter().I32(kScriptMarker).I32(kParamEnd).I32(0).Get());
  TScriptParameter p;
  EXPECT_THROW(p.LoadFromStream(pin), EScriptParamErr);
  pin.SetPosition(0);
  EXPECT_EQ(message([&] { p.LoadFromStream(pin); }), "Invalid script parameter stream.");

  // A group stream handed to the action reader.
  TMemoryStream ain = StreamOf(GroupStream("", {}));
  TActionItem a;
  EXPECT_THROW(a.LoadFromStream(ain), EActionItemErr);
  ain.SetPosition(0);
  EXPECT_EQ(message([&] { a.LoadFromStream(ain); }), "Invalid action item stream.");

  // A bad parameter stream inside a script item reaches the caller with the inner message, and
  // the item is left partly filled.
  Bytes badParams = EmptyParams();
  // Clearing the first byte spoils the parameter marker while the surrounding script item stays
  // valid.
  badParams[0] = 0;
  TMemoryStream nested = StreamOf(ScriptStream(9, badParams));
  TScriptItem partly;
  EXPECT_EQ(message([&] { partly.LoadFromStream(nested); }), "Invalid script parameter stream.");
  // The ID, read before the bad parameter block, is kept.
  EXPECT_EQ(partly.ID(), 9);
}

TEST(ScriptStreams, GroupWithWrongMarkerStaysEmptyWithoutError) {
  TActionGroup g;
  TMemoryStream in = StreamOf(ActionStream(1, "Not a group", {}));
  // Unlike the other readers, the group reader stops quietly after reading the wrong marker,
  // leaving the stream at position 4 and the group empty.
  EXPECT_NO_THROW(g.LoadFromStream(in));
  EXPECT_EQ(g.ActionCount(), 0);
  EXPECT_EQ(g.Caption(), "");
  EXPECT_EQ(in.Position(), 4);
}

TEST(ScriptStreams, EveryTruncationIsAReadError) {
  TScriptParameter p;
  p.AddText("abc");
  const Bytes group = GroupStream("Group", {ActionStream(3, "Act", {ScriptStream(5, ParamBytes(p))})});
  // Every proper prefix, from empty up to one byte short, must raise EReadError rather than giving
  // a partial object.
  for (std::size_t n = 0; n < group.size(); ++n) {
    TActionGroup g;
    TMemoryStream in = StreamOf(Bytes(group.begin(), group.begin() + std::ptrdiff_t(n)));
    EXPECT_THROW(g.LoadFromStream(in), EReadError) << "length " << n;
  }
  const Bytes params = ParamBytes(p);
  // The same for a bare parameter list.
  for (std::size_t n = 0; n < params.size(); ++n) {
    TScriptParameter q;
    TMemoryStream in = StreamOf(Bytes(params.begin(), params.begin() + std::ptrdiff_t(n)));
    EXPECT_THROW(q.LoadFromStream(in), EReadError) << "length " << n;
  }
}

TEST(ScriptStreams, BadSizesAreRefusedBeforeAllocating) {
  struct Case {
    const char* what;
    Bytes bytes;
    int reader;  // 0 parameters, 1 script item, 2 action item, 3 group
  };
  // Each case declares a size that is negative or larger than the bytes left; EReadError is
  // expected for all of them, for example 0x7FFFFFFF parameter bytes with only 4 present.
  const Case cases[] = {
      {"negative parameter size", ByteWriter().I32(kParamMarker).I32(kParamChunk).I32(8).I32(2).I32(-1).Get(), 0},
      {"huge parameter size", ByteWriter().I32(kParamMarker).I32(kParamChunk).I32(8).I32(2).I32(0x7FFFFFFF).I32(0).Get(), 0},
      {"negative skip", ByteWriter().I32(kParamMarker).I32(0x55).I32(-8).I32(kParamEnd).I32(0).Get(), 0},
      {"skip past the end", ByteWriter().I32(kParamMarker).I32(0x55).I32(100).I32(kParamEnd).I32(0).Get(), 0},
      {"negative parameter block", ByteWriter().I32(kScriptMarker).I32(kScriptChunk).I32(12).I32(1).I32(-12).Raw(EmptyParams()).Get(), 1},
      {"huge parameter block", ByteWriter().I32(kScriptMarker).I32(kScriptChunk).I32(12).I32(1).I32(0x7FFFFFF0).Get(), 1},
      {"negative caption", ByteWriter().I32(kActionMarker).I32(kActionInfoChunk).I32(8).I32(1).I32(-3).I32(kActionEnd).I32(0).Get(), 2},
      {"huge caption", ByteWriter().I32(kActionMarker).I32(kActionInfoChunk).I32(8).I32(1).I32(0x40000000).I32(kActionEnd).I32(0).Get(), 2},
      {"negative script block", ByteWriter().I32(kActionMarker).I32(kActionScriptChunk).I32(4).I32(-1).I32(kActionEnd).I32(0).Get(), 2},
      {"huge action block", ByteWriter().I32(kGroupMarker).I32(kGroupActionChunk).I32(4).I32(0x7FFFFFFF).I32(kGroupEnd).I32(0).Get(), 3},
      {"negative group caption", ByteWriter().I32(kGroupMarker).I32(kGroupCaptionChunk).I32(4).I32(INT32_MIN).I32(kGroupEnd).I32(0).Get(), 3},
  };
  for (const Case& c : cases) {
    TMemoryStream in = StreamOf(c.bytes);
    auto load = [&] {
      switch (c.reader) {
        case 0: { TScriptParameter p; p.LoadFromStream(in); break; }
        case 1: { TScriptItem s; s.LoadFromStream(in); break; }
        case 2: { TActionItem a; a.LoadFromStream(in); break; }
        default: { TActionGroup g; g.LoadFromStream(in); break; }
      }
    };
    EXPECT_THROW(load(), EReadError) << c.what;
  }
}

// --- objects -----------------------------------------------------------------------------------

TEST(ScriptObjects, AssignCopiesWhatEachClassSays) {
  TObject sender;
  TScriptItem a;
  a.SetID(14);
  a.SetActualSender(&sender);
  a.Parameter().AddInteger(3);
  TScriptItem b;
  b.Parameter().AddText("gone");
  b.Assign(a);
  EXPECT_EQ(b.ID(), 14);
  ASSERT_EQ(b.Parameter().Count(), 1);
  EXPECT_EQ(b.Parameter().Items(0).AsInteger(), 3);
  // ActualSender is not part of what Assign copies.
  EXPECT_EQ(b.ActualSender(), nullptr);
  // Changing the source's bytes after Assign must not show in the copy.
  a.Parameter().Items(0).Data[0] = 9;  // a copy, not shared bytes
  EXPECT_EQ(b.Parameter().Items(0).AsInteger(), 3);

  TActionItem src;
  src.SetCaption("Src");
  src.AddScript()->SetID(1);
  src.AddScript()->SetID(2);
  TActionItem dst;
  dst.AddScript()->SetID(99);
  dst.Assign(src);
  EXPECT_EQ(dst.Caption(), "Src");
  ASSERT_EQ(dst.ScriptCount(), 2);
  EXPECT_EQ(dst.Scripts(0)->ID(), 1);
  EXPECT_EQ(dst.Scripts(1)->ID(), 2);
  EXPECT_EQ(dst.Scripts(1)->ActionOwner(), &dst);
  EXPECT_NE(dst.Scripts(0), src.Scripts(0));
  // Only the two new scripts remain as components; the script with ID 99 was freed by Assign.
  EXPECT_EQ(dst.ComponentCount(), 2);  // the replaced script was freed

  // Assigning an item to itself leaves its scripts in place.
  dst.Assign(dst);
  EXPECT_EQ(dst.ScriptCount(), 2);
}

TEST(ScriptObjects, ParameterListOperations) {
  TScriptParameter p;
  p.AddText("abc");
  // Text parameters have kind 2, and their size is the byte length.
  EXPECT_EQ(p.Items(0).Kind, 2);
  EXPECT_EQ(p.Items(0).Size(), 3);
  p.AddInteger(5);
  p.AddText("");
  EXPECT_EQ(p.Count(), 3);
  p.Delete(0);
  EXPECT_EQ(p.Items(0).AsInteger(), 5);
  // After the delete the count is 2, so index 2 is already out of range.
  EXPECT_THROW(p.Items(2), EListError);
  EXPECT_THROW(p.Items(-1), EListError);
  EXPECT_THROW(p.Delete(5), EListError);
  // A negative data size is refused with the parameter error, not a list error.
  EXPECT_THROW(p.Add(1, -1, "x"), EScriptParamErr);
  TScriptParameter q;
  q.AddText("z");
  p.Assign(q);
  ASSERT_EQ(p.Count(), 1);
  EXPECT_EQ(p.Items(0).AsText(), "z");
  p.Clear();
  EXPECT_EQ(p.Count(), 0);
}

TEST(ScriptObjects, ActionIDsAreDrawnUniqueWithinTheGroup) {
  // Trace: action one takes 5; action two draws 5, 5 (taken), then 9; action three draws 5 and 9
  // (taken), then 1; the loose item draws 1 (taken), then 7.
  TScriptedRandom random({5, 5, 5, 9, 5, 9, 1, 1, 7});
  ScopedStandardFunc use(&random);
  TActionGroup g;
  EXPECT_EQ(g.AddAction()->ID(), 5);
  EXPECT_EQ(g.AddAction()->ID(), 9);  // 5 twice more, then 9
  EXPECT_EQ(g.AddAction()->ID(), 1);
  for (int max : random.Maxima) EXPECT_EQ(max, 2147483647);  // draws 0 .. 2147483646

  // A freed action's ID is free again; an ID changed by loading counts from then on.
  g.DeleteAction(0);
  EXPECT_EQ(g.ActionCount(), 2);
  EXPECT_FALSE(g.HasActionID(5));
  TMemoryStream in = StreamOf(ActionStream(42, "", {}));
  // Loading replaces the ID 9 with the stream's 42.
  g.Actions(0)->LoadFromStream(in);
  EXPECT_FALSE(g.HasActionID(9));
  EXPECT_TRUE(g.HasActionID(42));

  // Only the first group an item gets draws its ID.
  TActionItem loose;
  loose.SetActionGroup(&g);
  EXPECT_EQ(loose.ID(), 7);  // 1 is taken
  // Setting the same group again must not draw a new ID.
  loose.SetActionGroup(&g);
  EXPECT_EQ(loose.ID(), 7);
}

TEST(ScriptObjects, ListsFollowTheirComponents) {
  TActionGroup g;
  TActionItem* a = g.AddAction();
  TActionItem* b = g.AddAction();
  TScriptItem* s1 = a->AddScript();
  a->AddScript();
  // Freed through the component base: the lists forget them.
  a->FreeComponent(s1);
  EXPECT_EQ(a->ScriptCount(), 1);
  g.FreeComponent(b);
  EXPECT_EQ(g.ActionCount(), 1);
  EXPECT_EQ(g.Actions(0), a);
  EXPECT_THROW(g.Actions(1), EListError);

  // Moving an action to another owner takes it out of the group's list.
  TComponent other;
  // Moving the action to another owner through the component calls alone must take it out of the
  // group's action list.
  other.InsertComponent(g.RemoveComponent(a));
  EXPECT_EQ(g.ActionCount(), 0);

  TActionGroup h;
  h.AddAction()->AddScript();
  h.AddAction();
  // ClearActions frees the actions and their scripts as components, not only the list entries.
  h.ClearActions();
  EXPECT_EQ(h.ActionCount(), 0);
  EXPECT_EQ(h.ComponentCount(), 0);
  EXPECT_THROW(h.DeleteAction(0), EListError);
}

TEST(ScriptObjects, ExecuteGoesToTheInstalledExecutor) {
  TScriptItem item;
  item.SetID(21);
  item.Parameter().AddText("p");
  {
    // With no handler installed Execute does nothing and does not throw.
    ScopedExecutor none(nullptr);
    EXPECT_NO_THROW(item.Execute());
  }

  TObject sender;
  item.SetActualSender(&sender);
  std::vector<std::int32_t> ids;
  TObject* seen = nullptr;
  TScriptParameter* params = nullptr;
  // The handler receives the item's actual sender, its ID and a pointer to the item's own
  // parameter list.
  ScopedExecutor exec([&](TObject* Sender, std::int32_t ID, TScriptParameter* Parameter) {
    seen = Sender;
    ids.push_back(ID);
    params = Parameter;
  });
  item.Execute();
  EXPECT_EQ(seen, &sender);
  EXPECT_EQ(ids, std::vector<std::int32_t>{21});
  EXPECT_EQ(params, &item.Parameter());

  // An executor that replaces itself while running finishes safely.
  int calls = 0;
  // Set directly rather than through a guard; the exec guard's destructor still restores the
  // handler from before the test.
  SetScriptExecuteHandler([&](TObject*, std::int32_t, TScriptParameter*) {
    ++calls;
    SetScriptExecuteHandler([&](TObject*, std::int32_t, TScriptParameter*) { calls += 10; });
    ++calls;
  });
  item.Execute();
  item.Execute();
  // The first Execute adds 1, installs the new handler and adds 1 more; the second Execute runs
  // the new handler and adds 10, giving 12.
  EXPECT_EQ(calls, 12);
}
