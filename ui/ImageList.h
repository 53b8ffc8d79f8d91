// Image lists: pictures of one size from resource bitmaps or icons, or drawn
// at run time, shared by tree views, list views, tool bars and menus.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <functional>

namespace ui {

class ImageList {
 public:
  ImageList(int width, int height);
  ~ImageList();
  ImageList(const ImageList&) = delete;
  ImageList& operator=(const ImageList&) = delete;

  HIMAGELIST Handle() const { return list_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  int Count() const;

  // Each returns the new index, or -1 when the picture could not be added.
  int AddIcon(HICON icon);                               // copied
  int AddBitmap(HBITMAP bitmap, COLORREF mask = CLR_NONE);  // copied
  int AddResourceIcon(const char* name, HINSTANCE module = nullptr);
  int AddResourceIcon(int id, HINSTANCE module = nullptr);
  int AddResourceBitmap(int id, COLORREF mask = CLR_NONE, HINSTANCE module = nullptr);
  // Draws a picture: the painter gets a DC over a 32-bit surface of the
  // list's size, cleared to transparent; what it paints is kept opaque.
  int AddDrawn(const std::function<void(HDC dc, const RECT& box)>& painter);

  void Draw(int index, HDC dc, int x, int y, bool disabled = false) const;
  HICON MakeIcon(int index) const;  // caller destroys

 private:
  HIMAGELIST list_ = nullptr;
  int width_, height_;
};

}  // namespace ui
