#pragma once
// Banners: pictures with a display time and a click action, the containers that group them (in
// order, by reference), and the switchers that show a container's banners in turn.
//
// Banner record (tag 7888): u16 tag, i32 L = N + D + 25 (N the name length, D the data size; not
// the record's byte count, so readers never skip by it), i32 ID, counted Name, counted URL, i32
// Left, i32 Top, i32 EventID, i32 Interval, byte TypeData, i32 D and D bytes of picture data.
// Container record (tag 7889): u16 tag, i32 L = N + 4K + 24 (the byte count after L), i32 ID,
// counted Name, i32 SkinID, i32 K, K banner IDs (i32), i32 Left, i32 Top.
// LoadFromStream of both starts after L (the project reader has read tag and L); SaveToStream
// writes the whole record.
//
// A banner's and a container's Name is the component Name.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Component.h"
#include "core/Streams.h"
#include "data/uScriptAction.h"
#include "data/uVnPropertyTable.h"

namespace tessellon {

class TVnThreadTimer;

// Picture format of a banner's Data. Values other than these two are kept as they are and not
// decoded (the size stays 0).
enum class TTypeData : std::uint8_t { tdJPG = 0, tdBMP = 1 };

class TBanner : public TComponent {
public:
  static constexpr std::uint16_t kRecordTag = 7888;

  TBanner();
  ~TBanner() override;

  std::uint32_t ID() const { return FID; }
  void SetID(std::uint32_t Value) { FID = Value; }
  // The picture file (owned).
  TMemoryStream& Data() { return FData; }
  const TMemoryStream& Data() const { return FData; }
  TTypeData TypeData() const { return FTypeData; }
  void SetTypeData(TTypeData Value) { FTypeData = Value; }
  std::int32_t Left() const { return FLeft; }
  void SetLeft(std::int32_t Value) { FLeft = Value; }
  std::int32_t Top() const { return FTop; }
  void SetTop(std::int32_t Value) { FTop = Value; }
  std::int32_t EventID() const { return FEventID; }
  // Also sets Script's ID, empties its parameters and, for 11, adds URL as a text parameter.
  void SetEventID(std::int32_t Value);
  // Milliseconds the banner stays shown.
  std::int32_t Interval() const { return FInterval; }
  void SetInterval(std::int32_t Value) { FInterval = Value; }
  // Web address, also the banner's hint.
  const std::string& URL() const { return FURL; }
  void SetURL(std::string Value) { FURL = std::move(Value); }
  // Size of the decoded picture (0 until Decode has run on valid data).
  std::int32_t Width() const { return FWidth; }
  std::int32_t Height() const { return FHeight; }
  // The click action (owned).
  TScriptItem& Script() { return *FScript; }
  const TScriptItem& Script() const { return *FScript; }

  // Sets Width and Height from Data: JPEG for tdJPG, BMP for tdBMP; nothing for other formats or
  // empty Data (size 0). Data that does not decode raises the decoder's EImageError.
  void Decode();
  // Copies every field (ID, name, data bytes, script and size included), then decodes again.
  void Assign(const TBanner& Source);
  // The record after tag and L. D is checked against what remains before anything is copied
  // (EReadError); picture data that does not decode raises EImageError.
  void LoadFromStream(TStream& Stream);
  // The whole record, tag and L included.
  void SaveToStream(TStream& Stream) const;
  // The value of L for this banner.
  std::int32_t RecordLength() const;

  // ID, Name, Data, TypeData, Left, Top, EventID, Interval, URL, Width, Height, Script.
  TVnPropertyTable GetProperties() const;

private:
  std::uint32_t FID = 0;
  TMemoryStream FData;
  TTypeData FTypeData = TTypeData::tdJPG;
  std::int32_t FLeft = 0;
  std::int32_t FTop = 0;
  std::int32_t FEventID = 0;
  std::int32_t FInterval = 0;
  std::string FURL;
  std::int32_t FWidth = 0;
  std::int32_t FHeight = 0;
  std::unique_ptr<TScriptItem> FScript;
};

// The project's banners, owned, in order.
class TBanners : public TComponent {
public:
  TBanners();
  ~TBanners() override;

  // A new banner with a fresh ID (a random integer in [0, 2147483646] no banner here has), owned
  // and appended.
  TBanner* Add();
  // The first banner with this ID, or null.
  TBanner* FindByID(std::uint32_t ID) const;
  // Null when Index is out of range.
  TBanner* Items(std::int32_t Index) const;
  std::int32_t Count() const { return static_cast<std::int32_t>(FItems.size()); }
  // Frees the banner at Index (containers referring to it forget it); out of range does nothing.
  void Delete(std::int32_t Index);
  void Clear();
  // Replaces the list with copies of Source's banners, IDs included.
  void Assign(const TBanners& Source);

  // Count.
  TVnPropertyTable GetProperties() const;

private:
  std::vector<std::unique_ptr<TBanner>> FItems;
};

// An ordered list of banner references, placed on a skin. It does not own the banners it refers
// to (except the copies Assign makes); a referenced banner that is freed leaves the list.
class TBannerContainer : public TComponent {
public:
  static constexpr std::uint16_t kRecordTag = 7889;

  TBannerContainer();
  ~TBannerContainer() override;

  std::uint32_t ID() const { return FID; }
  void SetID(std::uint32_t Value) { FID = Value; }
  // The skin it belongs to.
  std::uint32_t SkinID() const { return FSkinID; }
  void SetSkinID(std::uint32_t Value) { FSkinID = Value; }
  std::int32_t Left() const { return FLeft; }
  void SetLeft(std::int32_t Value) { FLeft = Value; }
  std::int32_t Top() const { return FTop; }
  void SetTop(std::int32_t Value) { FTop = Value; }
  // The largest Width and the largest Height of its banners; 0 when empty.
  std::int32_t Width() const;
  std::int32_t Height() const;
  std::int32_t Count() const { return static_cast<std::int32_t>(FItems.size()); }
  // Null when Index is out of range.
  TBanner* Items(std::int32_t Index) const;
  // The list the banner IDs of a record refer to (not owned).
  TBanners* Banners() const { return FBanners; }
  void SetBanners(TBanners* Value) { FBanners = Value; }

  // Appends a reference (null is ignored).
  void AddBanner(TBanner* Banner);
  // Removes every reference to Banner.
  void RemoveBanner(TBanner* Banner);
  // Forgets every reference and frees the copies it owns.
  void ClearBanners();

  // Copies Left, Top, ID, SkinID and Name, and makes copies of Source's banners owned by this
  // container (replacing its own list).
  void Assign(const TBannerContainer& Source);
  // The record after tag and L; replaces the list. Each ID is looked up in Banners; IDs without a
  // banner are passed over. K is checked against what remains (EReadError).
  void LoadFromStream(TStream& Stream);
  void SaveToStream(TStream& Stream) const;
  std::int32_t RecordLength() const;

  // ID, Name, SkinID, Left, Top, Width, Height, Count, Banners.
  TVnPropertyTable GetProperties() const;

protected:
  void Notification(TComponent* Component, TOperation Operation) override;

private:
  std::uint32_t FID = 0;
  std::uint32_t FSkinID = 0;
  std::int32_t FLeft = 0;
  std::int32_t FTop = 0;
  TBanners* FBanners = nullptr;
  std::vector<TBanner*> FItems;
  std::vector<std::unique_ptr<TBanner>> FOwnedCopies;
};

// The project's containers, owned, in order.
class TBannerContainerManager : public TComponent {
public:
  TBannerContainerManager();
  ~TBannerContainerManager() override;

  // Given to every container this manager creates.
  TBanners* Banners() const { return FBanners; }
  void SetBanners(TBanners* Value) { FBanners = Value; }

  // A new container with a fresh ID (unique among the containers) and the manager's Banners.
  TBannerContainer* Add();
  // Null when Index is out of range.
  TBannerContainer* Items(std::int32_t Index) const;
  std::int32_t Count() const { return static_cast<std::int32_t>(FItems.size()); }
  void Clear();
  // Replaces the list with copies of Source's containers (see TBannerContainer::Assign).
  void Assign(const TBannerContainerManager& Source);

  // Banners, Count.
  TVnPropertyTable GetProperties() const;

private:
  TBanners* FBanners = nullptr;
  std::vector<std::unique_ptr<TBannerContainer>> FItems;
};

// Shows the banners of one container in turn, each for its Interval.
class TBannerSwitcher : public TComponent {
public:
  // The timer is created disabled; its ticks arrive on the main thread and run SwitchNext.
  TBannerSwitcher();
  ~TBannerSwitcher() override;

  TBannerContainer* Banners() const { return FBanners; }
  void SetBanners(TBannerContainer* Value);
  // The banner now shown.
  std::int32_t BannerIndex() const { return FBannerIndex; }
  // Fired whenever a banner is to be shown; the handler puts banner BannerIndex into Image.
  TNotifyEvent OnSwitchBanner;
  // The control that shows the banners (the shell's; not owned).
  TObject* Image = nullptr;

  // Shows banner 0 and arms the timer with its Interval (0, i.e. never, for a single banner).
  void Start();
  // Shows the next banner (wrapping) and arms the timer with its Interval. An Interval of 0 (or
  // less) never fires, so it ends the rotation.
  void SwitchNext();

  const TVnThreadTimer& Timer() const { return *FTimer; }

  // Banners, BannerIndex.
  TVnPropertyTable GetProperties() const;

protected:
  void Notification(TComponent* Component, TOperation Operation) override;

private:
  void Arm();

  TBannerContainer* FBanners = nullptr;
  std::int32_t FBannerIndex = 0;
  std::unique_ptr<TVnThreadTimer> FTimer;
};

// Owns the switchers of the banner display.
class TBannerSwitcherManager : public TComponent {
public:
  TBannerSwitcherManager();
  ~TBannerSwitcherManager() override;

  // A new switcher, owned and appended.
  TBannerSwitcher* Add();
  // Null when Index is out of range.
  TBannerSwitcher* Items(std::int32_t Index) const;
  std::int32_t Count() const { return static_cast<std::int32_t>(FItems.size()); }
  void Clear();

  // Count.
  TVnPropertyTable GetProperties() const;

private:
  std::vector<std::unique_ptr<TBannerSwitcher>> FItems;
};

}  // namespace tessellon
