/*
 * Keeps same-sized pictures in a system image list that the object creates, owns and destroys.
 * Each Add method returns the new picture's index, or -1 when the picture could not be added.
 * Icons and bitmaps loaded or drawn here are released as soon as the list has copied them, and
 * Draw paints by index, faded when disabled.
 */
#include "ui/ImageList.h"

#include "ui/Application.h"

namespace ui {

namespace {
// Drawn pictures start in this colour, which then becomes transparent.
constexpr COLORREF kKey = RGB(255, 0, 255);
}  // namespace

// Initializes the application first, because the common controls must be ready before
// ImageList_Create is called. The list starts with room for 8 pictures and grows by 8 at a time.
ImageList::ImageList(int width, int height) : width_(width), height_(height) {
  App().Initialize();
  list_ = ImageList_Create(width, height, ILC_COLOR32 | ILC_MASK, 8, 8);
}

ImageList::~ImageList() {
  if (list_) ImageList_Destroy(list_);
}

int ImageList::Count() const { return ImageList_GetImageCount(list_); }

// An index of -1 makes ImageList_ReplaceIcon append the icon rather than replace one.
int ImageList::AddIcon(HICON icon) { return icon ? ImageList_ReplaceIcon(list_, -1, icon) : -1; }

int ImageList::AddBitmap(HBITMAP bitmap, COLORREF mask) {
  if (!bitmap) return -1;
  return mask == CLR_NONE ? ImageList_Add(list_, bitmap, nullptr) : ImageList_AddMasked(list_, bitmap, mask);
}

int ImageList::AddResourceIcon(const char* name, HINSTANCE module) {
  auto icon = static_cast<HICON>(
      LoadImageA(module ? module : App().Module(), name, IMAGE_ICON, width_, height_, LR_DEFAULTCOLOR));
  int index = AddIcon(icon);
  if (icon) DestroyIcon(icon);
  return index;
}

int ImageList::AddResourceIcon(int id, HINSTANCE module) { return AddResourceIcon(MAKEINTRESOURCEA(id), module); }

int ImageList::AddResourceBitmap(int id, COLORREF mask, HINSTANCE module) {
  // The bitmap loads at its natural size. A strip wider than the list adds several pictures, and
  // the index returned is that of the first.
  auto bitmap = static_cast<HBITMAP>(
      LoadImageA(module ? module : App().Module(), MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  int index = AddBitmap(bitmap, mask);
  if (bitmap) DeleteObject(bitmap);
  return index;
}

int ImageList::AddDrawn(const std::function<void(HDC dc, const RECT& box)>& painter) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width_, height_);
  ReleaseDC(nullptr, screen);
  // The surface is filled with kKey before painting, so every pixel the painter leaves untouched
  // is masked out. Pixels it paints in exactly kKey vanish as well.
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT box{0, 0, width_, height_};
  HBRUSH key = CreateSolidBrush(kKey);
  FillRect(dc, &box, key);
  DeleteObject(key);
  painter(dc, box);
  // The bitmap is deselected before it goes to the list, since a bitmap can be selected into only
  // one DC at a time.
  SelectObject(dc, old);
  DeleteDC(dc);
  int index = ImageList_AddMasked(list_, bitmap, kKey);
  DeleteObject(bitmap);
  return index;
}

void ImageList::Draw(int index, HDC dc, int x, int y, bool disabled) const {
  if (disabled)
    ImageList_DrawEx(list_, index, dc, x, y, 0, 0, CLR_NONE, GetSysColor(COLOR_BTNFACE), ILD_BLEND50 | ILD_TRANSPARENT);
  else
    ImageList_Draw(list_, index, dc, x, y, ILD_TRANSPARENT);
}

HICON ImageList::MakeIcon(int index) const { return ImageList_GetIcon(list_, index, ILD_TRANSPARENT); }

}  // namespace ui
