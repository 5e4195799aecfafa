/*
 * Keeps sound events as items of a collection. Add copies a stream's bytes into a source, or
 * reuses an earlier item's source when the stream and bytes are the same. Prepare writes that
 * source once to a temporary file and opens a media player on it, and Play, Pause, Resume and Stop
 * then drive the player. Items that share a source hold it through a shared_ptr, and its use count
 * decides when LoadData must detach and when Release may delete the file. Play does nothing before
 * Prepare, and the collection's Enabled flag gates Play and turns pausing into stopping.
 */
#include "sound/uVnSoundEngine.h"

namespace tessellon {

namespace {

[[noreturn]] void GuardFailed(const char* Message, int Line) {
  throw ESoundEngineError(std::string(Message) + " (Shared\\Sound\\uVnSoundEngine, line " + std::to_string(Line) +
                          ")");
}

// kAllEvents matches every item; any other ID matches only an item whose 16-bit EventID equals it.
bool Selects(int ID, const TVnSoundEventItem& Item) { return ID == kAllEvents || Item.EventID() == ID; }

}  // namespace

TVnSoundEventItem::TVnSoundEventItem(TVnSoundEventCollection* Collection) : FCollection(Collection) {}

TVnSoundEventItem::~TVnSoundEventItem() { Release(); }

void TVnSoundEventItem::LoadData(TStream& Stream) {
  // Checked before any bytes move, so an unknown format leaves the source as it was.
  if (FSoundFormat == TVnSoundFormat::vnsfUnknown) GuardFailed("Unknown media format", 175);
  // New bytes are never written into a source another event still plays.
  if (FSource.use_count() > 1) FSource = std::make_shared<TVnSoundSource>();
  TMemoryStream& data = FSource->Data;
  // The copy starts at position 0 whatever the stream's current position, so the whole image is
  // always taken.
  Stream.SetPosition(0);
  data.Clear();
  data.CopyFrom(Stream, Stream.Size());
  data.SetPosition(0);
  // Remembered so that a later Add of the same stream can find these bytes and share them.
  FSource->Origin = &Stream;
  // A file written from the old bytes is deleted, so the next write of the file uses the new ones.
  if (!FSource->FileName.empty()) {
    FSource->TempFiles.CleanUp();
    FSource->FileName.clear();
  }
}

void TVnSoundEventItem::Prepare() {
  // A prepared item returns at once, so PrepareAll can run again without reopening players.
  if (FPrepared) return;
  TSoundFormat format;
  const char* extension;
  switch (FSoundFormat) {
    case TVnSoundFormat::vnsfWAV:
      format = TSoundFormat::sfWAV;
      extension = ".wav";
      break;
    case TVnSoundFormat::vnsfMIDI:
      format = TSoundFormat::sfMIDI;
      extension = ".mid";
      break;
    case TVnSoundFormat::vnsfWMA:
      format = TSoundFormat::sfWMA;
      extension = ".wma";
      break;
    case TVnSoundFormat::vnsfMP3:
      format = TSoundFormat::sfMP3;
      extension = ".mp3";
      break;
    default:
      return;  // left behind by a failed Add: stays silent
  }
  // The player is created once and kept; its parent is the collection's owner control when there
  // is a collection.
  if (!FPlayer) {
    FPlayer = std::make_unique<TVnMediaPlayer>();
    FPlayer->SetParent(FCollection ? FCollection->OwnerControl() : nullptr);
  }
  FPlayer->SetSoundFormat(format);
  TVnSoundSource& source = *FSource;
  source.Data.SetPosition(0);
  // Only the first item prepared from a shared source writes the file; the others open the same
  // name.
  if (source.FileName.empty())
    source.FileName = source.TempFiles.CreateTempFile(extension, source.Data.Memory(), source.Data.Bytes().size());
  const std::string name = source.FileName;
  FPlayer->SetFilename(name);
  FPlayer->Open();
  FPrepared = true;
}

void TVnSoundEventItem::Play(int Loop) {
  // Without Prepare there is no opened player, so nothing plays.
  if (!FPrepared || !FPlayer) return;
  FPlayer->SetContinue(Loop == kLoopForever);
  FPlayer->Play();
  // Looping is read back from the player after Play rather than taken from Loop, and Pause, Resume
  // and Stop act only while it is set.
  FLooping = FPlayer->Continue();
}

void TVnSoundEventItem::Pause() {
  if (FPrepared && FLooping && FPlayer) FPlayer->Pause();
}

void TVnSoundEventItem::Resume() {
  if (FPrepared && FLooping && FPlayer) FPlayer->Resume();
}

void TVnSoundEventItem::Stop() {
  if (!FPrepared || !FLooping || !FPlayer) return;
  FPlayer->Stop();
  FLooping = false;
}

void TVnSoundEventItem::Release() {
  FPrepared = false;
  if (FPlayer) {
    FPlayer->Stop();
    FPlayer->Close();
    FPlayer.reset();
  }
  // The file goes with the last event that plays it.
  if (FSource.use_count() == 1) {
    FSource->TempFiles.CleanUp();
    FSource->FileName.clear();
  }
}

// Applies Action to each selected item in insertion order; with kAllEvents, to every item.
template <class Fn>
void TVnSoundEventCollection::ForEach(int ID, Fn&& Action) {
  for (auto& item : FItems)
    if (Selects(ID, *item)) Action(*item);
}

void TVnSoundEventCollection::Add(int ID, TStream& Stream, TVnSoundFormat Format) {
  if (FindByID(ID)) return;
  FItems.push_back(std::make_unique<TVnSoundEventItem>(this));
  TVnSoundEventItem& item = *FItems.back();
  item.SetEventID(static_cast<std::uint16_t>(ID));
  item.SetSoundFormat(Format);
  // The same bytes from the same stream: the project's one sound in several roles.
  const auto* memory = dynamic_cast<const TMemoryStream*>(&Stream);
  // Only earlier items are searched (i + 1 < size skips the item just pushed), and only for a
  // memory stream with a known format. Example: events 1 and 107 added as MP3 from the same
  // TMemoryStream with unchanged bytes; the second finds the first, shares its source and skips
  // LoadData.
  for (std::size_t i = 0; memory && Format != TVnSoundFormat::vnsfUnknown && i + 1 < FItems.size(); ++i) {
    TVnSoundEventItem& other = *FItems[i];
    const TMemoryStream& data = other.Source()->Data;
    if (other.Source()->Origin == &Stream && other.SoundFormat() == Format && data.Bytes() == memory->Bytes()) {
      item.ShareSource(other.Source());
      return;
    }
  }
  item.LoadData(Stream);
}

TVnSoundEventItem* TVnSoundEventCollection::FindByID(int ID) const {
  // Searches from the back, so among items with the same ID the newest one is returned.
  for (auto it = FItems.rbegin(); it != FItems.rend(); ++it)
    if (Selects(ID, **it)) return it->get();
  return nullptr;
}

void TVnSoundEventCollection::PrepareAll() {
  try {
    for (auto& item : FItems) item->Prepare();
  } catch (const std::exception&) {
    // A sound that cannot be prepared stays silent; the game goes on.
  }
}

void TVnSoundEventCollection::Play(int ID, int Loop) {
  if (!FOwnerControl) GuardFailed("Sound Engine Owner Control not defined", 549);
  if (!FEnabled) return;
  // Plays every item whose EventID equals ID.
  for (auto& item : FItems)
    if (item->EventID() == ID) item->Play(Loop);
}

void TVnSoundEventCollection::Pause(int ID) {
  ForEach(ID, [](TVnSoundEventItem& Item) { Item.Pause(); });
}

void TVnSoundEventCollection::Resume(int ID) {
  ForEach(ID, [](TVnSoundEventItem& Item) { Item.Resume(); });
}

void TVnSoundEventCollection::Stop(int ID) {
  ForEach(ID, [](TVnSoundEventItem& Item) { Item.Stop(); });
}

void TVnSoundEventCollection::PauseAll() {
  // While disabled, looping sounds are stopped rather than paused, which clears their looping
  // flag, so a later Resume leaves them silent.
  if (FEnabled)
    Pause(kAllEvents);
  else
    Stop(kAllEvents);
}

void TVnSoundEventCollection::ResumeAll() {
  if (FEnabled) Resume(kAllEvents);
}

void TVnSoundEventCollection::StopAll() { Stop(kAllEvents); }

void TVnSoundEventCollection::SetEnabled(bool Value) {
  // FEnabled is set first, so PauseAll sees false and takes its Stop branch, and ResumeAll sees
  // true.
  FEnabled = Value;
  if (Value)
    ResumeAll();
  else
    PauseAll();
}

}  // namespace tessellon
