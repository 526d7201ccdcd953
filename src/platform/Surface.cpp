// The two-page 16-colour frame buffer and its BGI-style drawing calls.
#include "platform/Surface.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/Font.h"

namespace virn {

namespace {

constexpr uint8_t ColourMask = 0x0F;
constexpr int EmptyFill = 0;  // BGI fill pattern 0: fill in the background colour

bool OnScreen(int x, int y) { return x >= 0 && x < ScreenWidth && y >= 0 && y < ScreenHeight; }
bool ValidPage(int page) { return page >= 0 && page < PageCount; }

}  // namespace

Surface::Surface() = default;

uint8_t Surface::Pixel(int page, int x, int y) const {
  if (!ValidPage(page) || !OnScreen(x, y)) return 0;
  return pages_[page][y * ScreenWidth + x];
}

void Surface::SetPixel(int page, int x, int y, uint8_t colour) {
  if (!ValidPage(page) || !OnScreen(x, y)) return;
  pages_[page][y * ScreenWidth + x] = colour & ColourMask;
  ++versions_[page];
}

// Whoever takes a writable pointer is about to change the page, so the
// version moves here as well: a forgotten MarkChanged cannot leave a stale
// screen. Front ends read through the const overload.
uint8_t* Surface::PageData(int page) {
  page = std::clamp(page, 0, PageCount - 1);
  ++versions_[page];
  return pages_[page].data();
}

const uint8_t* Surface::PageData(int page) const {
  return pages_[std::clamp(page, 0, PageCount - 1)].data();
}

uint64_t Surface::PageVersion(int page) const { return ValidPage(page) ? versions_[page] : 0; }

void Surface::MarkChanged(int page) {
  if (ValidPage(page)) ++versions_[page];
}

void Surface::SetActivePage(int page) {
  if (ValidPage(page)) activePage_ = page;
}

int Surface::ActivePage() const { return activePage_; }

void Surface::ClearDevice() {
  pages_[activePage_].fill(0);
  ++versions_[activePage_];
  x_ = 0;
  y_ = 0;
}

void Surface::SetColor(int colour) { colour_ = colour & ColourMask; }

int Surface::GetColor() const { return colour_; }

// Only the solid and the user-defined styles are used; any other style draws
// solid. The thickness is always one pixel.
void Surface::SetLineStyle(int style, uint16_t pattern, int /*thickness*/) {
  lineStyle_ = style == UserBitLine ? UserBitLine : SolidLine;
  linePattern_ = lineStyle_ == UserBitLine ? pattern : 0xFFFF;
}

// Bresenham line from the endpoint with the smaller y (the first endpoint of
// a horizontal line), both endpoints included. Pixel k along the line is set
// when bit k mod 16 of the pattern is 1. The minor coordinate of step i is
// computed directly, so only the steps whose major coordinate lies on the
// screen are visited, whatever the coordinates.
void Surface::Line(int x1, int y1, int x2, int y2) {
  if (y2 < y1) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const bool solid = linePattern_ == 0xFFFF;
  uint8_t* page = pages_[activePage_].data();
  const uint8_t colour = static_cast<uint8_t>(colour_);

  // Solid verticals and horizontals, the bulk of a decimated trace and of the
  // frames, are plain runs of pixels.
  if (solid && x1 == x2) {
    if (x1 < 0 || x1 >= ScreenWidth) return;
    const int top = std::max(y1, 0), bottom = std::min(y2, ScreenHeight - 1);
    if (top > bottom) return;
    uint8_t* pixel = page + top * ScreenWidth + x1;
    for (int y = top; y <= bottom; ++y, pixel += ScreenWidth) *pixel = colour;
    ++versions_[activePage_];
    return;
  }
  if (solid && y1 == y2) {
    if (y1 < 0 || y1 >= ScreenHeight) return;
    const int left = std::max(std::min(x1, x2), 0);
    const int right = std::min(std::max(x1, x2), ScreenWidth - 1);
    if (left > right) return;
    std::fill(page + y1 * ScreenWidth + left, page + y1 * ScreenWidth + right + 1, colour);
    ++versions_[activePage_];
    return;
  }

  const long long dx = (long long)x2 - x1, dy = (long long)y2 - y1;
  const bool xMajor = std::llabs(dx) >= std::llabs(dy);
  const long long major0 = xMajor ? x1 : y1, minor0 = xMajor ? y1 : x1;
  const long long dMajor = xMajor ? dx : dy, dMinor = xMajor ? dy : dx;
  const long long steps = std::llabs(dMajor);
  const int majorStep = dMajor < 0 ? -1 : 1, minorStep = dMinor < 0 ? -1 : 1;
  const long long majorLimit = (xMajor ? ScreenWidth : ScreenHeight) - 1;
  const long long absMinor = std::llabs(dMinor);
  const long long twoSteps = 2 * steps;

  // A line with both endpoints on the screen is walked with a pointer: one
  // step along the major axis per pixel, one along the minor axis whenever
  // the error term passes a whole pixel (the nearest minor position, halves
  // rounded away from the start).
  if (OnScreen(x1, y1) && OnScreen(x2, y2)) {
    const long majorDelta = xMajor ? majorStep : majorStep * ScreenWidth;
    const long minorDelta = xMajor ? minorStep * ScreenWidth : minorStep;
    long pixel = (long)y1 * ScreenWidth + x1;
    long long remainder = steps;
    bool drawn = false;
    for (long long i = 0; i <= steps; ++i, pixel += majorDelta) {
      if (solid || (linePattern_ >> (i & 15) & 1)) {
        page[pixel] = colour;
        drawn = true;
      }
      remainder += 2 * absMinor;
      if (remainder >= twoSteps) {
        remainder -= twoSteps;
        pixel += minorDelta;
      }
    }
    if (drawn) ++versions_[activePage_];
    return;
  }

  // Steps i whose major coordinate major0 + i * majorStep lies in [0, majorLimit].
  long long first, last;
  if (majorStep > 0) {
    first = -major0;
    last = majorLimit - major0;
  } else {
    first = major0 - majorLimit;
    last = major0;
  }
  first = std::max(first, 0LL);
  last = std::min(last, steps);
  if (first > last) return;

  // Minor offset of step i: (2 * absMinor * i + steps) div (2 * steps). One
  // division finds it for the first visited step; an error term follows it
  // from there (it grows by at most one per step, since absMinor <= steps).
  long long offset = 0, remainder = steps;
  if (steps != 0 && first != 0) {
    const __int128 numerator = 2 * (__int128)absMinor * first + steps;
    offset = (long long)(numerator / twoSteps);
    remainder = (long long)(numerator % twoSteps);
  }
  bool drawn = false;
  for (long long i = first; i <= last; ++i) {
    if (solid || (linePattern_ >> (i & 15) & 1)) {
      const long long major = major0 + i * majorStep;
      const long long minor = minor0 + offset * minorStep;
      const long long x = xMajor ? major : minor, y = xMajor ? minor : major;
      if (x >= 0 && x < ScreenWidth && y >= 0 && y < ScreenHeight) {
        page[y * ScreenWidth + x] = colour;
        drawn = true;
      }
    }
    remainder += 2 * absMinor;
    if (steps != 0 && remainder >= twoSteps) {
      remainder -= twoSteps;
      ++offset;
    }
  }
  if (drawn) ++versions_[activePage_];
}

void Surface::Rectangle(int x1, int y1, int x2, int y2) {
  Line(x1, y1, x2, y1);
  Line(x2, y1, x2, y2);
  Line(x2, y2, x1, y2);
  Line(x1, y2, x1, y1);
}

void Surface::SetFillStyle(int pattern, int colour) {
  fillColour_ = pattern == EmptyFill ? 0 : colour & ColourMask;
}

void Surface::Bar(int x1, int y1, int x2, int y2) {
  const int left = std::max(std::min(x1, x2), 0), right = std::min(std::max(x1, x2), GetMaxX());
  const int top = std::max(std::min(y1, y2), 0), bottom = std::min(std::max(y1, y2), GetMaxY());
  if (left > right || top > bottom) return;
  uint8_t* page = pages_[activePage_].data();
  for (int y = top; y <= bottom; ++y)
    std::fill(page + y * ScreenWidth + left, page + y * ScreenWidth + right + 1,
              static_cast<uint8_t>(fillColour_));
  ++versions_[activePage_];
}

void Surface::MoveTo(int x, int y) {
  x_ = x;
  y_ = y;
}

void Surface::MoveRel(int dx, int dy) {
  x_ += dx;
  y_ += dy;
}

int Surface::GetX() const { return x_; }

int Surface::GetY() const { return y_; }

void Surface::OutText(const std::string& text) {
  uint8_t* page = pages_[activePage_].data();
  const uint8_t colour = static_cast<uint8_t>(colour_);
  long long left = x_;
  bool drawn = false;
  for (unsigned char code : text) {
    const uint8_t* glyph = Cp437Glyph(code);
    for (int row = 0; row < GlyphHeight; ++row) {
      const long long y = (long long)y_ + row;
      if (y < 0 || y >= ScreenHeight || glyph[row] == 0) continue;
      for (int column = 0; column < GlyphWidth; ++column) {
        const long long x = left + column;
        if (x < 0 || x >= ScreenWidth || !(glyph[row] & (0x80 >> column))) continue;
        page[y * ScreenWidth + x] = colour;
        drawn = true;
      }
    }
    left += GlyphWidth;
  }
  if (drawn) ++versions_[activePage_];
  x_ += TextWidth(text);
}

int Surface::TextWidth(const std::string& text) const {
  return static_cast<int>(text.size()) * GlyphWidth;
}

int Surface::TextHeight(const std::string& /*text*/) const { return GlyphHeight; }

int Surface::GetPixel(int x, int y) const { return Pixel(activePage_, x, y); }

void Surface::PutPixel(int x, int y, int colour) {
  SetPixel(activePage_, x, y, static_cast<uint8_t>(colour));
}

}  // namespace virn
