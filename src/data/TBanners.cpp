/*
 * Keeps the game's banners: pictures with a position, a display interval, a URL and an event
 * script, saved and loaded as tagged records. TBanners owns them and gives each a random unused
 * ID. A TBannerContainer only points at banners (apart from the copies Assign makes for it) and on
 * loading turns its saved IDs back into pointers through the banner list it was given, so that
 * list has to be loaded first. Containers and switchers register for free notification, which
 * clears their pointers when a banner or container is destroyed; a TBannerSwitcher steps through
 * one container's banners on a timer.
 */
#include "data/TBanners.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "core/ImageCodecs.h"
#include "data/uScriptCommands.h"
#include "data/uVnStreamFunc.h"
#include "services/uVnConfig.h"
#include "services/uVnThreadTimer.h"

namespace tessellon {

namespace {

// A random integer in [0, 2147483646] that Taken(id) says is not in use yet.
template <class TakenFn>
std::uint32_t FreshID(TakenFn Taken) {
  // Retries until Taken says no; the range keeps every ID non-negative when SaveToStream writes it
  // as a 32-bit integer.
  std::uint32_t ID;
  do {
    ID = static_cast<std::uint32_t>(StandardFunc().RandomInt(2147483647));
  } while (Taken(ID));
  return ID;
}

std::string TypeDataName(TTypeData Value) {
  switch (Value) {
    case TTypeData::tdJPG: return "tdJPG";
    case TTypeData::tdBMP: return "tdBMP";
  }
  // The type is a byte read from a file and can hold any value, so one with no name shows as its
  // number, e.g. "7".
  return std::to_string(static_cast<int>(Value));
}

}  // namespace

// --- TBanner -------------------------------------------------------------------------------------

TBanner::TBanner() : FScript(std::make_unique<TScriptItem>()) {}

TBanner::~TBanner() = default;

// Resetting the parameters means a new event never keeps the previous one's arguments; the URL is
// copied as it is now, so it has to be set before the event.
void TBanner::SetEventID(std::int32_t Value) {
  FEventID = Value;
  FScript->SetID(Value);
  FScript->Parameter().Clear();
  // Opening a document needs the document: the banner's URL.
  if (Value == cmd::kOpenHidden) FScript->Parameter().AddText(FURL);
}

void TBanner::Decode() {
  // Zeroed first, so an empty picture or an unknown type leaves the banner 0 x 0.
  FWidth = 0;
  FHeight = 0;
  // A banner without a picture yet (a new one) simply has no size.
  if (FData.Size() == 0) return;
  const auto* Bytes = FData.Memory();
  const auto Size = static_cast<std::size_t>(FData.Size());
  Bitmap32 Picture;
  switch (FTypeData) {
    case TTypeData::tdJPG: {
      // Only the size is kept: every byte is still decoded (a broken banner is refused), the
      // pixels at an eighth at most.
      const TImageSize size = ReadJpegSize(Bytes, Size);
      LoadJpeg(Bytes, Size, 64);
      FWidth = size.Width;
      FHeight = size.Height;
      return;
    }
    case TTypeData::tdBMP: Picture = LoadBmp(Bytes, Size); break;
    default: return;
  }
  FWidth = Picture.Width();
  FHeight = Picture.Height();
}

// The script is copied as it stands rather than rebuilt through SetEventID, so the copy keeps the
// source's parameters; Decode then recomputes the size from the copied bytes.
void TBanner::Assign(const TBanner& Source) {
  if (&Source == this) return;
  FID = Source.FID;
  SetName(Source.Name());
  FData.Bytes() = Source.FData.Bytes();
  FData.SetPosition(0);
  FTypeData = Source.FTypeData;
  FLeft = Source.FLeft;
  FTop = Source.FTop;
  FEventID = Source.FEventID;
  FInterval = Source.FInterval;
  FURL = Source.FURL;
  FWidth = Source.FWidth;
  FHeight = Source.FHeight;
  FScript->Assign(*Source.FScript);
  Decode();
}

// Reads the fields in the order SaveToStream writes them after its tag and length.
void TBanner::LoadFromStream(TStream& Stream) {
  const TVnStreamFunc& F = StreamFunc();
  FID = static_cast<std::uint32_t>(F.ReadInteger(Stream));
  SetName(F.ReadString(Stream));
  FURL = F.ReadString(Stream);
  FLeft = F.ReadInteger(Stream);
  FTop = F.ReadInteger(Stream);
  // After the URL, so that an event 11 script carries the address just read.
  SetEventID(F.ReadInteger(Stream));
  FInterval = F.ReadInteger(Stream);
  FTypeData = static_cast<TTypeData>(F.ReadByte(Stream));
  FData.Clear();
  F.ReadStream(FData, Stream);
  Decode();
}

std::int32_t TBanner::RecordLength() const {
  // Summed in 64 bits and narrowed to the 32-bit length field: a 5-byte name and 1000 picture
  // bytes give 1030.
  return static_cast<std::int32_t>(static_cast<std::int64_t>(Name().size()) + FData.Size() + 25);
}

void TBanner::SaveToStream(TStream& Stream) const {
  const TVnStreamFunc& F = StreamFunc();
  F.WriteWord(kRecordTag, Stream);
  F.WriteInteger(RecordLength(), Stream);
  F.WriteInteger(static_cast<std::int32_t>(FID), Stream);
  F.WriteString(Name(), Stream);
  F.WriteString(FURL, Stream);
  F.WriteInteger(FLeft, Stream);
  F.WriteInteger(FTop, Stream);
  F.WriteInteger(FEventID, Stream);
  F.WriteInteger(FInterval, Stream);
  F.WriteByte(static_cast<std::uint8_t>(FTypeData), Stream);
  // The picture goes out as a byte count followed by the raw bytes.
  F.WriteInteger(static_cast<std::int32_t>(FData.Size()), Stream);
  Stream.WriteBuffer(FData.Memory(), FData.Size());
}

TVnPropertyTable TBanner::GetProperties() const {
  const std::int32_t ParamCount = FScript->Parameter().Count();
  return {
      TVnProperty::Int("ID", FID),
      TVnProperty::Str("Name", Name()),
      TVnProperty::Obj("Data", std::to_string(FData.Size()) + " bytes"),
      TVnProperty::Enum("TypeData", static_cast<int>(FTypeData), TypeDataName(FTypeData)),
      TVnProperty::Int("Left", FLeft),
      TVnProperty::Int("Top", FTop),
      TVnProperty::Int("EventID", FEventID),
      TVnProperty::Int("Interval", FInterval),
      TVnProperty::Str("URL", FURL),
      TVnProperty::Int("Width", FWidth),
      TVnProperty::Int("Height", FHeight),
      TVnProperty::Obj("Script", "ID " + std::to_string(FScript->ID()) + ", " + std::to_string(ParamCount) +
                                     (ParamCount == 1 ? " parameter" : " parameters")),
  };
}

// --- TBanners ------------------------------------------------------------------------------------

TBanners::TBanners() = default;

TBanners::~TBanners() { Clear(); }

TBanner* TBanners::Add() {
  // Each try scans the whole list through FindByID.
  const std::uint32_t ID = FreshID([this](std::uint32_t Value) { return FindByID(Value) != nullptr; });
  auto Banner = std::make_unique<TBanner>();
  Banner->SetID(ID);
  FItems.push_back(std::move(Banner));
  return FItems.back().get();
}

// With duplicate IDs the first banner in list order wins.
TBanner* TBanners::FindByID(std::uint32_t ID) const {
  for (const auto& Banner : FItems)
    if (Banner->ID() == ID) return Banner.get();
  return nullptr;
}

TBanner* TBanners::Items(std::int32_t Index) const {
  if (Index < 0 || Index >= Count()) return nullptr;
  return FItems[static_cast<std::size_t>(Index)].get();
}

void TBanners::Delete(std::int32_t Index) {
  if (Index < 0 || Index >= Count()) return;
  // Moving the pointer out before the erase keeps the banner alive until the method returns, so it
  // is destroyed only once the list no longer holds it.
  std::unique_ptr<TBanner> Gone = std::move(FItems[static_cast<std::size_t>(Index)]);
  FItems.erase(FItems.begin() + Index);
  // Containers that refer to it are told while it is destroyed.
}

void TBanners::Clear() {
  // Taken out first, so the list is consistent while the banners tell their containers.
  std::vector<std::unique_ptr<TBanner>> Gone = std::move(FItems);
  // A moved-from vector is only valid, not necessarily empty, so it is cleared explicitly.
  FItems.clear();
  Gone.clear();
}

void TBanners::Assign(const TBanners& Source) {
  if (&Source == this) return;
  // Copies are built before Clear, so a failure while copying leaves this list as it was; each
  // copy keeps its source's ID.
  std::vector<std::unique_ptr<TBanner>> Copies;
  Copies.reserve(Source.FItems.size());
  for (const auto& Banner : Source.FItems) {
    auto Copy = std::make_unique<TBanner>();
    Copy->Assign(*Banner);
    Copies.push_back(std::move(Copy));
  }
  Clear();
  FItems = std::move(Copies);
}

TVnPropertyTable TBanners::GetProperties() const { return {TVnProperty::Int("Count", Count())}; }

// --- TBannerContainer ----------------------------------------------------------------------------

TBannerContainer::TBannerContainer() = default;

TBannerContainer::~TBannerContainer() { ClearBanners(); }

std::int32_t TBannerContainer::Width() const {
  std::int32_t Result = 0;
  // The container is as large as its largest banner in each direction, and 0 when it holds none.
  for (const TBanner* Banner : FItems) Result = std::max(Result, Banner->Width());
  return Result;
}

std::int32_t TBannerContainer::Height() const {
  std::int32_t Result = 0;
  for (const TBanner* Banner : FItems) Result = std::max(Result, Banner->Height());
  return Result;
}

TBanner* TBannerContainer::Items(std::int32_t Index) const {
  if (Index < 0 || Index >= Count()) return nullptr;
  return FItems[static_cast<std::size_t>(Index)];
}

void TBannerContainer::AddBanner(TBanner* Banner) {
  if (!Banner) return;
  // The same banner may be added more than once; FreeNotification makes Notification drop it if it
  // is destroyed while listed.
  FItems.push_back(Banner);
  FreeNotification(Banner);
}

void TBannerContainer::RemoveBanner(TBanner* Banner) {
  if (!Banner) return;
  // Every occurrence goes first, then the notification, and only then is an owned copy destroyed,
  // so its destruction finds nothing here to clear.
  FItems.erase(std::remove(FItems.begin(), FItems.end(), Banner), FItems.end());
  RemoveFreeNotification(Banner);
  auto Owned = std::find_if(FOwnedCopies.begin(), FOwnedCopies.end(),
                            [Banner](const std::unique_ptr<TBanner>& B) { return B.get() == Banner; });
  if (Owned != FOwnedCopies.end()) FOwnedCopies.erase(Owned);
}

void TBannerContainer::ClearBanners() {
  std::unordered_set<TBanner*> Seen;
  // A banner listed several times is unregistered only once.
  for (TBanner* Banner : FItems)
    if (Seen.insert(Banner).second) RemoveFreeNotification(Banner);
  FItems.clear();
  FOwnedCopies.clear();
}

void TBannerContainer::Notification(TComponent* Component, TOperation Operation) {
  TComponent::Notification(Component, Operation);
  // Every occurrence of the destroyed banner's pointer is removed, wherever it stood in the list.
  if (Operation != TOperation::opRemove) return;
  // A banner we refer to is going away.
  FItems.erase(std::remove(FItems.begin(), FItems.end(), Component), FItems.end());
}

// FBanners is not copied; the source's banners become copies owned by this container alone, each
// keeping its source's ID, and they are built before the old list is dropped.
void TBannerContainer::Assign(const TBannerContainer& Source) {
  if (&Source == this) return;
  FLeft = Source.FLeft;
  FTop = Source.FTop;
  FID = Source.FID;
  FSkinID = Source.FSkinID;
  SetName(Source.Name());
  std::vector<std::unique_ptr<TBanner>> Copies;
  Copies.reserve(Source.FItems.size());
  for (const TBanner* Banner : Source.FItems) {
    auto Copy = std::make_unique<TBanner>();
    Copy->Assign(*Banner);
    Copies.push_back(std::move(Copy));
  }
  ClearBanners();
  for (auto& Copy : Copies) {
    FItems.push_back(Copy.get());
    FOwnedCopies.push_back(std::move(Copy));
  }
}

void TBannerContainer::LoadFromStream(TStream& Stream) {
  const TVnStreamFunc& F = StreamFunc();
  FID = static_cast<std::uint32_t>(F.ReadInteger(Stream));
  SetName(F.ReadString(Stream));
  FSkinID = static_cast<std::uint32_t>(F.ReadInteger(Stream));
  const std::int32_t K = F.ReadInteger(Stream);
  // K IDs, then Left and Top.
  if (K < 0 || static_cast<std::int64_t>(K) * 4 + 8 > Stream.Remaining()) throw EReadError();
  ClearBanners();
  // The first banner of each ID, found once rather than by a scan per ID.
  std::unordered_map<std::uint32_t, TBanner*> ByID;
  if (FBanners) {
    // Walking backwards lets earlier banners overwrite later ones: with ID 7 at indices 2 and 0,
    // index 0 ends up in the map.
    for (std::int32_t I = FBanners->Count() - 1; I >= 0; --I) {
      TBanner* Banner = FBanners->Items(I);
      ByID[Banner->ID()] = Banner;
    }
  }
  std::unordered_set<TBanner*> Watched;
  FItems.reserve(static_cast<std::size_t>(K));
  for (std::int32_t I = 0; I < K; ++I) {
    const auto ID = static_cast<std::uint32_t>(F.ReadInteger(Stream));
    const auto Found = ByID.find(ID);
    // An ID with no banner in the list, or any ID when no list is set, is read and dropped, so
    // saving again writes a shorter list.
    if (Found == ByID.end()) continue;
    FItems.push_back(Found->second);
    // A banner listed twice is registered once, as ClearBanners expects.
    if (Watched.insert(Found->second).second) FreeNotification(Found->second);
  }
  FLeft = F.ReadInteger(Stream);
  FTop = F.ReadInteger(Stream);
}

std::int32_t TBannerContainer::RecordLength() const {
  // 24 plus the name plus four bytes per banner: the name "Top" with two banners gives 35.
  return static_cast<std::int32_t>(static_cast<std::int64_t>(Name().size()) + 4 * std::int64_t(Count()) + 24);
}

void TBannerContainer::SaveToStream(TStream& Stream) const {
  const TVnStreamFunc& F = StreamFunc();
  F.WriteWord(kRecordTag, Stream);
  F.WriteInteger(RecordLength(), Stream);
  F.WriteInteger(static_cast<std::int32_t>(FID), Stream);
  F.WriteString(Name(), Stream);
  F.WriteInteger(static_cast<std::int32_t>(FSkinID), Stream);
  F.WriteInteger(Count(), Stream);
  // Duplicates are written as often as they are listed, and LoadFromStream keeps them all.
  for (const TBanner* Banner : FItems) F.WriteInteger(static_cast<std::int32_t>(Banner->ID()), Stream);
  F.WriteInteger(FLeft, Stream);
  F.WriteInteger(FTop, Stream);
}

TVnPropertyTable TBannerContainer::GetProperties() const {
  return {
      TVnProperty::Int("ID", FID),
      TVnProperty::Str("Name", Name()),
      TVnProperty::Int("SkinID", FSkinID),
      TVnProperty::Int("Left", FLeft),
      TVnProperty::Int("Top", FTop),
      TVnProperty::Int("Width", Width()),
      TVnProperty::Int("Height", Height()),
      TVnProperty::Int("Count", Count()),
      TVnProperty::Obj("Banners", FBanners ? std::to_string(FBanners->Count()) + " banners" : "none"),
  };
}

// --- TBannerContainerManager ---------------------------------------------------------------------

TBannerContainerManager::TBannerContainerManager() = default;

TBannerContainerManager::~TBannerContainerManager() { Clear(); }

TBannerContainer* TBannerContainerManager::Add() {
  const std::uint32_t ID = FreshID([this](std::uint32_t Value) {
    return std::any_of(FItems.begin(), FItems.end(),
                       [Value](const std::unique_ptr<TBannerContainer>& C) { return C->ID() == Value; });
  });
  auto Container = std::make_unique<TBannerContainer>();
  Container->SetID(ID);
  // New containers resolve their saved IDs against the manager's banner list.
  Container->SetBanners(FBanners);
  FItems.push_back(std::move(Container));
  return FItems.back().get();
}

TBannerContainer* TBannerContainerManager::Items(std::int32_t Index) const {
  if (Index < 0 || Index >= Count()) return nullptr;
  return FItems[static_cast<std::size_t>(Index)].get();
}

void TBannerContainerManager::Clear() {
  std::vector<std::unique_ptr<TBannerContainer>> Gone = std::move(FItems);
  FItems.clear();
  Gone.clear();
}

void TBannerContainerManager::Assign(const TBannerContainerManager& Source) {
  // The guard matters: Clear would destroy the source's containers before they are copied.
  if (&Source == this) return;
  Clear();
  // Add gives each copy a fresh ID and the manager's banner list; Assign then overwrites the ID
  // with the source's but leaves that banner list in place.
  for (const auto& Container : Source.FItems) Add()->Assign(*Container);
}

TVnPropertyTable TBannerContainerManager::GetProperties() const {
  return {
      TVnProperty::Obj("Banners", FBanners ? std::to_string(FBanners->Count()) + " banners" : "none"),
      TVnProperty::Int("Count", Count()),
  };
}

// --- TBannerSwitcher -----------------------------------------------------------------------------

TBannerSwitcher::TBannerSwitcher() : FTimer(std::make_unique<TVnThreadTimer>()) {
  // The timer only starts in Arm, and each tick runs SwitchNext.
  FTimer->SetEnabled(false);
  FTimer->SetOnTimer([this](TObject*) { SwitchNext(); });
}

TBannerSwitcher::~TBannerSwitcher() {
  // The timer goes first, so no tick can reach a half-destroyed switcher.
  FTimer.reset();
}

void TBannerSwitcher::SetBanners(TBannerContainer* Value) {
  if (Value == FBanners) return;
  // Unregistering the old container keeps its later destruction from clearing a pointer that now
  // refers elsewhere.
  if (FBanners) RemoveFreeNotification(FBanners);
  FBanners = Value;
  if (FBanners) FreeNotification(FBanners);
}

void TBannerSwitcher::Notification(TComponent* Component, TOperation Operation) {
  TComponent::Notification(Component, Operation);
  if (Operation == TOperation::opRemove && Component == FBanners) {
    FBanners = nullptr;
    // The timer stops too, so switching does not go on with nothing to show.
    FTimer->SetEnabled(false);
  }
}

void TBannerSwitcher::Start() {
  // Stopped first, so a restart with a missing or empty container leaves the switcher idle.
  FTimer->SetEnabled(false);
  if (!FBanners || FBanners->Count() == 0) return;
  FBannerIndex = 0;
  Arm();
}

void TBannerSwitcher::SwitchNext() {
  // Stopped before the index moves, so no tick runs in the middle of the change; Arm enables it
  // again.
  FTimer->SetEnabled(false);
  if (!FBanners || FBanners->Count() == 0) return;
  ++FBannerIndex;
  // ">=" rather than "==": banners may have left the container since the last switch.
  if (FBannerIndex >= FBanners->Count() || FBannerIndex < 0) FBannerIndex = 0;
  Arm();
}

void TBannerSwitcher::Arm() {
  // Callers have checked that FBanners is set and not empty. A lone banner gets interval 0 and
  // stays; intervals 1000, 0, 500 show banner 0 for 1000 ms, then banner 1 for good.
  std::int32_t Interval = FBanners->Count() == 1 ? 0 : FBanners->Items(FBannerIndex)->Interval();
  // A negative interval means no switching, like 0 (an interval of 0 never fires).
  if (Interval < 0) Interval = 0;
  FTimer->SetInterval(static_cast<std::uint32_t>(Interval));
  // The handler sees FBannerIndex already on the new banner, before the timer restarts.
  if (OnSwitchBanner) OnSwitchBanner(this);
  FTimer->SetEnabled(true);
}

TVnPropertyTable TBannerSwitcher::GetProperties() const {
  return {
      TVnProperty::Obj("Banners", FBanners ? "container " + std::to_string(FBanners->ID()) : "none"),
      TVnProperty::Int("BannerIndex", FBannerIndex),
  };
}

// --- TBannerSwitcherManager ----------------------------------------------------------------------

TBannerSwitcherManager::TBannerSwitcherManager() = default;

TBannerSwitcherManager::~TBannerSwitcherManager() { Clear(); }

TBannerSwitcher* TBannerSwitcherManager::Add() {
  // Switchers get no ID; they are reached by position only.
  FItems.push_back(std::make_unique<TBannerSwitcher>());
  return FItems.back().get();
}

TBannerSwitcher* TBannerSwitcherManager::Items(std::int32_t Index) const {
  if (Index < 0 || Index >= Count()) return nullptr;
  return FItems[static_cast<std::size_t>(Index)].get();
}

void TBannerSwitcherManager::Clear() {
  std::vector<std::unique_ptr<TBannerSwitcher>> Gone = std::move(FItems);
  FItems.clear();
  Gone.clear();
}

TVnPropertyTable TBannerSwitcherManager::GetProperties() const { return {TVnProperty::Int("Count", Count())}; }

}  // namespace tessellon
