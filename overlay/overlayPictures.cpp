/*
 * Draws the overlay's pictures with GDI into image lists at first use. Each public function builds
 * its list once in a function-local static and returns that same list on every later call. The
 * lists are made with new and never freed, so the references stay valid for the rest of the
 * program. Button lists hold three pictures in Normal, Hover, Pressed order: a rounded face whose
 * fill follows ButtonFill, with SaveSign or OptionSign drawn over it. Paint selects a pen and
 * brush for one scope and puts the DC's previous ones back when the scope ends.
 */
#include "overlay/overlayPictures.h"

#include <algorithm>

namespace overlay {

namespace {

// Draws with a pen and brush of one colour each, and puts the DC back.
class Paint {
 public:
  // Members initialise in declaration order, so pen_ and brush_ exist before they are selected.
  // The old objects go back into the DC before the new ones are deleted, because GDI objects still
  // selected into a DC should not be deleted.
  Paint(HDC dc, COLORREF pen, COLORREF brush)
      : dc_(dc), pen_(CreatePen(PS_SOLID, 1, pen)), brush_(CreateSolidBrush(brush)),
        oldPen_(SelectObject(dc, pen_)), oldBrush_(SelectObject(dc, brush_)) {}
  ~Paint() {
    SelectObject(dc_, oldPen_);
    SelectObject(dc_, oldBrush_);
    DeleteObject(pen_);
    DeleteObject(brush_);
  }

 private:
  HDC dc_;
  HGDIOBJ pen_, brush_, oldPen_, oldBrush_;
};

// A film reel: a disc with five holes round a hub.
void DrawReel(HDC dc, int left, int top, int size, COLORREF outline, COLORREF fill) {
  {
    // The disc's Paint ends with its block, so the holes are drawn with a fresh white brush.
    Paint disc(dc, outline, fill);
    Ellipse(dc, left, top, left + size, top + size);
  }
  Paint holes(dc, outline, RGB(255, 255, 255));
  // Offsets are in hundredths of the radius and place five points round a circle, starting at the
  // top. For size 36: c = 18, hole = 3 and radius = 9, so the top hole is centred at (left + 18,
  // top + 9).
  const int c = size / 2, hole = std::max(2, size * 11 / 100), radius = size * 26 / 100;
  static const int kOffsets[5][2] = {{0, -100}, {95, -31}, {59, 81}, {-59, 81}, {-95, -31}};
  for (const auto& o : kOffsets) {
    const int x = left + c + radius * o[0] / 100, y = top + c + radius * o[1] / 100;
    // Ellipse leaves out the right and bottom edges of its box, so the +1 keeps each hole
    // symmetric around its centre.
    Ellipse(dc, x - hole, y - hole, x + hole + 1, y + hole + 1);
  }
  // A 3 x 3 hub at the centre of the disc.
  Ellipse(dc, left + c - 1, top + c - 1, left + c + 2, top + c + 2);
}

// The three forms of a button: flat, lit under the pointer, pushed in.
COLORREF ButtonFill(int form) {
  // Any form other than Hover or Pressed gets the flat colour.
  return form == Hover ? RGB(255, 214, 90) : form == Pressed ? RGB(200, 150, 40) : RGB(230, 236, 245);
}

ui::ImageList& MakeButtons(int width, int height, void (*sign)(HDC, const RECT&, int form)) {
  auto* list = new ui::ImageList(width, height);
  for (int form : {Normal, Hover, Pressed})
    list->AddDrawn([&](HDC dc, const RECT& box) {
      {
        Paint face(dc, RGB(40, 60, 100), ButtonFill(form));
        RoundRect(dc, box.left, box.top, box.right, box.bottom, 4, 4);
      }
      sign(dc, box, form);
    });
  return *list;
}

// Save: an arrow down into a tray.
void SaveSign(HDC dc, const RECT& box, int form) {
  // Pressed moves the sign one pixel right and down, so the button looks pushed in. For width 15,
  // c is 7, or 8 when pressed.
  const int shift = form == Pressed ? 1 : 0, c = (box.right - box.left) / 2 + shift;
  Paint arrow(dc, RGB(20, 90, 40), RGB(40, 160, 70));
  // Seven points make the arrow: a shaft from y 2 to 6, then a head 4 pixels wide on each side
  // that narrows to a tip at y 10.
  const POINT points[] = {{c - 1, 2 + shift}, {c + 1, 2 + shift}, {c + 1, 6 + shift}, {c + 4, 6 + shift},
                          {c, 10 + shift},    {c - 4, 6 + shift}, {c - 1, 6 + shift}};
  Polygon(dc, points, 7);
  MoveToEx(dc, 3 + shift, box.bottom - 3, nullptr);
  LineTo(dc, box.right - 3 + shift, box.bottom - 3);
}

// Options: a small cog.
void OptionSign(HDC dc, const RECT& box, int form) {
  const int shift = form == Pressed ? 1 : 0, c = (box.right - box.left) / 2 + shift;
  Paint cog(dc, RGB(50, 50, 70), RGB(120, 130, 150));
  // A vertical bar and a horizontal bar cross at the centre, with a disc over them; for 16 x 16, c
  // is 8.
  Rectangle(dc, c - 1, 2 + shift, c + 2, box.bottom - 2 + shift);
  Rectangle(dc, 2 + shift, c - 1, box.right - 2 + shift, c + 2);
  Ellipse(dc, c - 4, c - 4, c + 5, c + 5);
  // The hub is filled with the face colour of the current form, so it looks like a hole in the
  // cog.
  Paint hub(dc, RGB(50, 50, 70), ButtonFill(form));
  Ellipse(dc, c - 1, c - 1, c + 2, c + 2);
}

}  // namespace

ui::ImageList& BarBackgroundPicture() {
  // The lambda is called at once and builds the list on the first call only.
  static ui::ImageList& list = [] () -> ui::ImageList& {
    auto* made = new ui::ImageList(74, 26);
    made->AddDrawn([](HDC dc, const RECT& box) {
      {
        Paint frame(dc, RGB(20, 40, 80), RGB(60, 110, 190));
        // Rounded with 8-pixel corners; the reel is 18 pixels across and sits at (3, 4), at the
        // bar's left end.
        RoundRect(dc, box.left, box.top, box.right, box.bottom, 8, 8);
      }
      DrawReel(dc, 3, 4, 18, RGB(20, 40, 80), RGB(150, 200, 255));
    });
    return *made;
  }();
  return list;
}

ui::ImageList& SaveButtonPictures() {
  static ui::ImageList& list = MakeButtons(15, 14, SaveSign);
  return list;
}

ui::ImageList& OptionButtonPictures() {
  static ui::ImageList& list = MakeButtons(16, 16, OptionSign);
  return list;
}

ui::ImageList& HangingWindowPicture() {
  static ui::ImageList& list = [] () -> ui::ImageList& {
    auto* made = new ui::ImageList(40, 40);
    made->AddDrawn([](HDC dc, const RECT& box) {
      {
        // A black background, the same colour as the panel behind the image.
        Paint back(dc, RGB(0, 0, 0), RGB(0, 0, 0));
        Rectangle(dc, box.left, box.top, box.right, box.bottom);
      }
      DrawReel(dc, 2, 2, 36, RGB(31, 63, 127), RGB(79, 143, 223));
    });
    return *made;
  }();
  return list;
}

}  // namespace overlay
