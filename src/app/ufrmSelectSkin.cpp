/*
 * Lets the user pick one of the project's skins from a list of thumbnails, with a larger preview
 * of the selected one. SetProject turns each skin image into a square Bitmap32 via Thumbnail,
 * converts it with ImageOf into a QImage cached in FThumbnails, and adds one list row per skin, so
 * row i and FThumbnails[i] always match. A row change redraws the preview from that cache, so no
 * skin is decoded again. OK copies the current row into FSkinIndex before accepting; Cancel keeps
 * the index SetProject was given.
 */
#include "app/ufrmSelectSkin.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/ufrmDialogs.h"
#include "core/Errors.h"
#include "core/ImageCodecs.h"

namespace tessellon::app {

namespace {
// The QImage constructor wraps the bitmap's memory without copying it, so copy() is needed for the
// image to outlive the temporary Bitmap32 from Thumbnail. Each line is Width * 4 bytes, so a
// 128-pixel row takes 512 bytes. An empty bitmap gives a null image, and its row gets no icon.
QImage ImageOf(const Bitmap32& Bitmap) {
  if (Bitmap.Empty()) return {};
  return QImage(reinterpret_cast<const uchar*>(Bitmap.Bits()), Bitmap.Width(), Bitmap.Height(),
                static_cast<qsizetype>(Bitmap.Width()) * 4, QImage::Format_ARGB32)
      .copy();
}
}  // namespace

TfrmSelectSkin::TfrmSelectSkin(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(QStringLiteral("Select Skin"));
  // A plain dialog frame with the system menu, no resizing.
  setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint) &
                 ~Qt::WindowContextHelpButtonHint);
  ListBox1 = new QListWidget(this);
  ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
  ListBox1->setIconSize(QSize(kThumbSide, kThumbSide));
  // 128 + 140 = 268 pixels leaves room for the label text beside the icon.
  ListBox1->setMinimumWidth(kThumbSide + 140);
  // 128 * 2 + 20 = 276 pixels shows at least two thumbnail rows.
  ListBox1->setMinimumHeight(kThumbSide * 2 + 20);
  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  Image1->setFixedSize(kPreviewWidth, kPreviewHeight);
  Image1->setAlignment(Qt::AlignCenter);

  auto* buttons = new QDialogButtonBox(this);
  buttons->setCenterButtons(true);
  btnOk = new QPushButton(QStringLiteral("&OK"), buttons);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), buttons);
  buttons->addButton(btnOk, QDialogButtonBox::AcceptRole);
  buttons->addButton(btnCancel, QDialogButtonBox::RejectRole);
  btnOk->setDefault(true);

  auto* top = new QHBoxLayout;
  top->addWidget(ListBox1, 1);
  top->addWidget(Image1, 0, Qt::AlignTop);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addWidget(buttons);
  // The dialog takes the layout's size hint as its fixed size, so it cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(ListBox1, &QListWidget::currentRowChanged, this, [this](int Row) { PreviewRow(Row); });
  connect(btnOk, &QPushButton::clicked, this, [this] {
    // With an empty list currentRow() is -1, so SkinIndex() can be -1 after OK.
    FSkinIndex = ListBox1->currentRow();
    done(QDialog::Accepted);
  });
  connect(btnCancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
}

// A decode failure reported as EVnError becomes an empty bitmap rather than an exception.
Bitmap32 TfrmSelectSkin::Thumbnail(const TSkin& Skin) {
  if (Skin.Image.Size() <= 0) return {};
  Bitmap32 picture;
  try {
    picture = LoadImageAuto(Skin.Image.Memory(), Skin.Image.Bytes().size());
  } catch (const EVnError&) {
    return {};
  }
  if (picture.Empty()) return {};
  Bitmap32 thumb(kThumbSide, kThumbSide);
  picture.Resampler = TResampler::rsBilinear;
  // The whole source rectangle is stretched into the square, so an 800 x 600 skin is squeezed to
  // 128 x 128.
  thumb.Draw(MakeRect(0, 0, kThumbSide, kThumbSide), picture.BoundsRect(), picture);
  return thumb;
}

void TfrmSelectSkin::SetProject(TJigsawProject2* Project, int Current) {
  // Clearing the cache first keeps its indexes in step with the rows rebuilt below.
  FThumbnails.clear();
  FSkinIndex = Current;
  {
    // Blocking signals stops currentRowChanged from previewing rows while the list and FThumbnails
    // are half rebuilt.
    const QSignalBlocker block(ListBox1);
    ListBox1->clear();
    if (Project) {
      for (std::size_t i = 0; i < Project->Skins.size(); ++i) {
        FThumbnails.push_back(ImageOf(Thumbnail(*Project->Skins[i])));
        auto* item = new QListWidgetItem(QStringLiteral("Skin #%1").arg(i + 1), ListBox1);
        if (!FThumbnails.back().isNull()) item->setIcon(QIcon(QPixmap::fromImage(FThumbnails.back())));
      }
    }
  }
  // An out-of-range Current selects nothing, but FSkinIndex still holds it.
  if (Current >= 0 && Current < ListBox1->count()) ListBox1->setCurrentRow(Current);
  // This call is needed because the blocked signals never triggered a preview.
  PreviewRow(ListBox1->currentRow());
}

void TfrmSelectSkin::PreviewRow(int Row) {
  // Clearing first means an invalid row or a null thumbnail leaves the preview empty.
  Image1->clear();
  if (Row < 0 || Row >= static_cast<int>(FThumbnails.size())) return;
  const QImage& thumb = FThumbnails[static_cast<std::size_t>(Row)];
  if (thumb.isNull()) return;
  // Optimal scaling: a thumbnail that fits keeps its size, centred in the preview.
  const QSize box = TfrmChooseBitmap::OptimalSize(thumb.width(), thumb.height(), std::min(kPreviewWidth, kPreviewHeight));
  // IgnoreAspectRatio is used because OptimalSize has already chosen the box, here within 161
  // pixels, the smaller side of the preview.
  Image1->setPixmap(QPixmap::fromImage(thumb.scaled(box, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

}  // namespace tessellon::app
