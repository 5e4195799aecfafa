#include "gui/uVnSkinEngine.h"

#include <cstdint>

#include "gui/uVnDefaultTheme.h"

namespace tessellon {

TVnCustomGamesSkin::TVnCustomGamesSkin(bool UseDefaultTheme)
    : FTheme(std::make_unique<TVnThemeBitmapCollection>()) {
  if (UseDefaultTheme) {
    FDefaultTheme = std::make_unique<TVnThemeBitmapCollection>();
    AddDefaultThemeItems(*FDefaultTheme);
  }
}

TVnCustomGamesSkin::~TVnCustomGamesSkin() = default;

TVnThemeBitmapItem* TVnCustomGamesSkin::FindItem(const std::string& Name) {
  if (TVnThemeBitmapItem* item = FTheme->FindItem(Name)) return item;
  return FDefaultTheme ? FDefaultTheme->FindItem(Name) : nullptr;
}

const Bitmap32& TVnCustomGamesSkin::GetPiece(const std::string& Name, int Index) {
  const TVnThemeBitmapItem* item = FindItem(Name);
  if (!item || Index < 0 || Index >= item->PieceCount()) return FTheme->EmptyBitmap();
  return item->Piece(Index);
}

void TVnCustomGamesSkin::DrawPiece(Bitmap32& Target, const TRect& Rect, const std::string& Name, int Index) {
  const Bitmap32& p = GetPiece(Name, Index);
  PieceSlots[0] = &p;
  Target.Draw(Rect, p.BoundsRect(), p);
}

namespace {
inline int W(const Bitmap32* P) { return P->Width(); }
inline int H(const Bitmap32* P) { return P->Height(); }
}  // namespace

// Tiles past the end of the run, or outside the target, draw nothing: the loop skips them, so a
// huge N (a one-pixel middle piece, a very wide rectangle) costs no more than the tiles that show.
// The closing tile after an early stop lies past the end or the target, where it draws nothing.
void TVnCustomGamesSkin::HRun(Bitmap32& Target, const TRect& R, int First, int Mid, int Last, int X, int Y,
                              int Limit) {
  const Bitmap32* f = PieceSlots[First];
  const Bitmap32* m = PieceSlots[Mid];
  const Bitmap32* l = PieceSlots[Last];
  Target.Draw(X, Y, *f);
  if (W(m) > 0 && H(m) > 0) {
    std::int64_t x = std::int64_t(X) + W(f);
    const std::int64_t n = (std::int64_t(R.Right) - R.Left - W(f) - W(l)) / W(m);
    const std::int64_t e = std::int64_t(Limit) - W(l);
    for (std::int64_t i = 0; i < n && x < e && x < Target.Width(); ++i) {
      if (x + W(m) <= 0) {  // whole tiles left of the target: skip them at once
        const std::int64_t k = std::min(n - i, -x / W(m));
        if (k > 0) {
          x += k * W(m);
          i += k - 1;
          continue;
        }
      }
      if (x + W(m) < e)
        Target.Draw(int(x), Y, *m);
      else
        Target.Draw(int(x), Y, TRect{0, 0, int(e - x), H(m)}, *m);
      x += W(m);
    }
    const std::int64_t closing = e - x;
    if (closing > 0) Target.Draw(int(x), Y, TRect{0, 0, int(std::min<std::int64_t>(closing, W(m))), H(m)}, *m);
  }
  Target.Draw(Limit - W(l), Y, *l);
}

void TVnCustomGamesSkin::VRun(Bitmap32& Target, const TRect& R, int First, int Mid, int Last, int X, int Y,
                              int Limit) {
  const Bitmap32* f = PieceSlots[First];
  const Bitmap32* m = PieceSlots[Mid];
  const Bitmap32* l = PieceSlots[Last];
  Target.Draw(X, Y, *f);
  if (W(m) > 0 && H(m) > 0) {
    std::int64_t y = std::int64_t(Y) + H(f);
    // The extra h(3) (height of the left edge's first piece) is part of the arithmetic.
    const std::int64_t n = (std::int64_t(R.Bottom) - R.Top - H(PieceSlots[3]) - H(f) - H(l)) / H(m);
    const std::int64_t e = std::int64_t(Limit) - H(l);
    for (std::int64_t i = 0; i < n && y < e && y < Target.Height(); ++i) {
      if (y + H(m) <= 0) {  // whole tiles above the target: skip them at once
        const std::int64_t k = std::min(n - i, -y / H(m));
        if (k > 0) {
          y += k * H(m);
          i += k - 1;
          continue;
        }
      }
      if (y + H(m) < e)
        Target.Draw(X, int(y), *m);
      else
        Target.Draw(X, int(y), TRect{0, 0, W(m), int(e - y)}, *m);
      y += H(m);
    }
    const std::int64_t closing = e - y;
    if (closing > 0) Target.Draw(X, int(y), TRect{0, 0, W(m), int(std::min<std::int64_t>(closing, H(m)))}, *m);
  }
  Target.Draw(X, Limit - H(l), *l);
}

void TVnCustomGamesSkin::DrawFrame(Bitmap32& Target, const TRect& Rect, const std::string& Name) {
  const bool single = !Name.empty() && Name[0] == '@';
  if (single) {
    const std::string base = Name.substr(1);
    for (int i = 0; i < 13; ++i) PieceSlots[std::size_t(i)] = &GetPiece(base, i);
  } else {
    static const char* const kParts[4] = {"_top", "_left", "_right", "_bottom"};
    for (int part = 0; part < 4; ++part)
      for (int i = 0; i < 3; ++i) PieceSlots[std::size_t(part * 3 + i)] = &GetPiece(Name + kParts[part], i);
    PieceSlots[12] = &GetPiece(Name + "_background", 0);
  }
  const auto& S = PieceSlots;
  const int RL = Rect.Left, RT = Rect.Top, RR = Rect.Right, RB = Rect.Bottom;

  HRun(Target, Rect, 0, 1, 2, RL, RT, RR);
  if (single) {
    HRun(Target, Rect, 9, 10, 11, RL, RB - H(S[9]), RR);
    VRun(Target, Rect, 3, 4, 5, RL, RT + H(S[0]), RB - H(S[9]));
    VRun(Target, Rect, 6, 7, 8, RR - W(S[6]), RT + H(S[0]), RB - H(S[11]));
  } else {
    // The side runs reach the bottom and cover the ends of the bottom run.
    HRun(Target, Rect, 9, 10, 11, RL + W(S[5]), RB - H(S[9]), RR - W(S[11]));
    VRun(Target, Rect, 3, 4, 5, RL, RT + H(S[0]), RB);
    VRun(Target, Rect, 6, 7, 8, RR - W(S[6]), RT + H(S[0]), RB);
  }
  const TRect centre{RL + W(S[3]), RT + H(S[0]), RR - W(S[6]), RB - H(S[9])};
  Target.Draw(centre, S[12]->BoundsRect(), *S[12]);
}

// --- the one skin --------------------------------------------------------------------------------

namespace {
std::unique_ptr<TVnGamesSkin>& SkinHolder() {
  static std::unique_ptr<TVnGamesSkin> skin;
  return skin;
}
}  // namespace

TVnGamesSkin& GamesSkin() {
  std::unique_ptr<TVnGamesSkin>& skin = SkinHolder();
  if (!skin) skin = std::make_unique<TVnGamesSkin>();
  return *skin;
}

std::unique_ptr<TVnGamesSkin> SetGamesSkin(std::unique_ptr<TVnGamesSkin> Skin) {
  std::unique_ptr<TVnGamesSkin> old = std::move(SkinHolder());
  SkinHolder() = std::move(Skin);
  return old;
}

}  // namespace tessellon
