#pragma once
// "Select Skin": the project's window skins as "Skin #1", "Skin #2", ... with 128 x 128
// thumbnails, a 245 x 161 preview, "&OK" and "Cancel".
#include <vector>

#include <QDialog>
#include <QImage>

#include "core/Bitmap32.h"
#include "data/uExecData.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace tessellon::app {

class TfrmSelectSkin : public QDialog {
  Q_OBJECT
public:
  static constexpr int kThumbSide = 128;
  static constexpr int kPreviewWidth = 245;
  static constexpr int kPreviewHeight = 161;

  explicit TfrmSelectSkin(QWidget* Parent = nullptr);
  // Lists one entry per skin with its thumbnail, selects Current and previews it. Not owned.
  void SetProject(TJigsawProject2* Project, int Current);
  // The list index OK stored; the current skin until then.
  int SkinIndex() const { return FSkinIndex; }
  // The thumbnails, one per skin (transparent for a skin whose bitmap is empty or broken).
  const std::vector<QImage>& Thumbnails() const { return FThumbnails; }

  // The whole skin bitmap stretched to 128 x 128 (bilinear, proportions not kept); empty for an
  // empty or undecodable bitmap.
  static Bitmap32 Thumbnail(const TSkin& Skin);

  QListWidget* ListBox1 = nullptr;
  QLabel* Image1 = nullptr;  // the preview
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;

private:
  void PreviewRow(int Row);
  std::vector<QImage> FThumbnails;
  int FSkinIndex = 0;
};

}  // namespace tessellon::app
