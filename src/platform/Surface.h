// Two 640 x 350 pages of 16-colour pixels, one byte per pixel, with the
// BGI-style drawing calls the program is written against. Page 0 is the page
// a front end shows.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace virn {

constexpr int ScreenWidth = 640;
constexpr int ScreenHeight = 350;
constexpr int PageCount = 2;

// BGI line styles used by the program.
constexpr int SolidLine = 0;
constexpr int UserBitLine = 4;
constexpr int SolidFill = 1;

class Surface {
 public:
  Surface();

  // Raw pixel access (no clipping beyond the page; out-of-range reads give 0,
  // out-of-range writes are dropped).
  uint8_t Pixel(int page, int x, int y) const;
  void SetPixel(int page, int x, int y, uint8_t colour);
  uint8_t* PageData(int page);              // ScreenWidth * ScreenHeight bytes
  const uint8_t* PageData(int page) const;
  // Counts every change of a page, so a front end presents only what changed.
  uint64_t PageVersion(int page) const;
  void MarkChanged(int page);

  // BGI-style calls. Drawing goes to the active page, clipped to the screen.
  void SetActivePage(int page);
  int ActivePage() const;
  void ClearDevice();
  void SetColor(int colour);
  int GetColor() const;
  void SetLineStyle(int style, uint16_t pattern, int thickness);
  void Line(int x1, int y1, int x2, int y2);
  void Rectangle(int x1, int y1, int x2, int y2);
  void SetFillStyle(int pattern, int colour);
  void Bar(int x1, int y1, int x2, int y2);
  void MoveTo(int x, int y);
  void MoveRel(int dx, int dy);
  int GetX() const;
  int GetY() const;
  void OutText(const std::string& text);  // code page 437 bytes
  int TextWidth(const std::string& text) const;
  int TextHeight(const std::string& text) const;
  int GetPixel(int x, int y) const;
  void PutPixel(int x, int y, int colour);
  int GetMaxX() const { return ScreenWidth - 1; }
  int GetMaxY() const { return ScreenHeight - 1; }

 private:
  std::array<std::array<uint8_t, ScreenWidth * ScreenHeight>, PageCount> pages_{};
  std::array<uint64_t, PageCount> versions_{};
  int activePage_ = 0;
  int colour_ = 15;
  int lineStyle_ = SolidLine;
  uint16_t linePattern_ = 0xFFFF;
  int fillColour_ = 15;
  int x_ = 0, y_ = 0;
};

}  // namespace virn
