// The SDL2 front end: a resizable window showing page 0 at 4:3, the keys as
// the PC BIOS delivers them, and the speaker on the sound card.
#include "platform/SdlFrontEnd.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>

#include "platform/Cp437.h"
#include "platform/EgaPalette.h"
#include "platform/Keyboard.h"
#include "platform/Png.h"

namespace virn {

namespace {

constexpr int DisplayWidth = 640, DisplayHeight = 480;  // 4:3, as the monitor showed it
constexpr int WindowWidth = 960, WindowHeight = 720;
constexpr int AudioRate = 44100;
constexpr int AudioAmplitude = 3000;
constexpr int BellHertz = 880;
constexpr int BellMilliseconds = 100;

// BIOS scan codes of the extended keys.
constexpr uint8_t ScanHome = 71, ScanUp = 72, ScanPgUp = 73, ScanLeft = 75, ScanRight = 77,
                  ScanEnd = 79, ScanDown = 80, ScanPgDn = 81, ScanIns = 82, ScanDel = 83,
                  ScanF1 = 59, ScanF11 = 133, ScanF12 = 134, ScanShiftTab = 15;
constexpr char KeyEnter = 13, KeyEsc = 27, KeyBackspace = 8, KeyTab = 9;

// SDL's stand-ins that show nothing: never chosen on their own.
bool IsHeadlessDriver(const std::string& name) {
  return name == "offscreen" || name == "dummy" || name == "evdev";
}

std::string Extended(uint8_t scan) { return std::string(1, '\0') + char(scan); }

// The extended key of a cursor-block key, or of a keypad key with Num Lock
// off (with Num Lock on the keypad types digits through text input).
std::optional<uint8_t> ExtendedScan(SDL_Scancode code, bool numLock) {
  switch (code) {
    case SDL_SCANCODE_HOME: return ScanHome;
    case SDL_SCANCODE_UP: return ScanUp;
    case SDL_SCANCODE_PAGEUP: return ScanPgUp;
    case SDL_SCANCODE_LEFT: return ScanLeft;
    case SDL_SCANCODE_RIGHT: return ScanRight;
    case SDL_SCANCODE_END: return ScanEnd;
    case SDL_SCANCODE_DOWN: return ScanDown;
    case SDL_SCANCODE_PAGEDOWN: return ScanPgDn;
    case SDL_SCANCODE_INSERT: return ScanIns;
    case SDL_SCANCODE_DELETE: return ScanDel;
    case SDL_SCANCODE_F11: return ScanF11;
    case SDL_SCANCODE_F12: return ScanF12;
    default: break;
  }
  if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F10)
    return uint8_t(ScanF1 + (code - SDL_SCANCODE_F1));
  if (numLock) return std::nullopt;
  switch (code) {
    case SDL_SCANCODE_KP_7: return ScanHome;
    case SDL_SCANCODE_KP_8: return ScanUp;
    case SDL_SCANCODE_KP_9: return ScanPgUp;
    case SDL_SCANCODE_KP_4: return ScanLeft;
    case SDL_SCANCODE_KP_6: return ScanRight;
    case SDL_SCANCODE_KP_1: return ScanEnd;
    case SDL_SCANCODE_KP_2: return ScanDown;
    case SDL_SCANCODE_KP_3: return ScanPgDn;
    case SDL_SCANCODE_KP_0: return ScanIns;
    case SDL_SCANCODE_KP_PERIOD: return ScanDel;
    default: return std::nullopt;
  }
}

// What the BIOS puts in its buffer for a key going down; empty for keys that
// arrive as text input (printable characters) or that it ignores.
std::string BiosKeyBytes(const SDL_Keysym& key) {
  const bool ctrl = key.mod & KMOD_CTRL, alt = key.mod & KMOD_ALT, shift = key.mod & KMOD_SHIFT;
  if (auto scan = ExtendedScan(key.scancode, key.mod & KMOD_NUM)) return Extended(*scan);
  switch (key.scancode) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return std::string(1, KeyEnter);
    case SDL_SCANCODE_ESCAPE: return std::string(1, KeyEsc);
    case SDL_SCANCODE_BACKSPACE: return std::string(1, KeyBackspace);
    case SDL_SCANCODE_TAB: return shift ? Extended(ScanShiftTab) : std::string(1, KeyTab);
    default: break;
  }
  if (ctrl && !alt && key.sym >= SDLK_a && key.sym <= SDLK_z)
    return std::string(1, char(1 + (key.sym - SDLK_a)));
  return {};
}

// Text input (UTF-8) as code page 437 bytes: ASCII as it is, other
// characters through the code page where it has them, the rest dropped.
std::string TextToCp437(const char* text) {
  std::string out;
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  while (*s) {
    uint32_t cp = *s;
    int extra = cp < 0x80 ? 0 : cp >= 0xF0 ? 3 : cp >= 0xE0 ? 2 : cp >= 0xC0 ? 1 : -1;
    if (extra < 0) {
      ++s;
      continue;
    }
    if (extra > 0) cp &= 0x3F >> extra;
    ++s;
    bool valid = true;
    for (int i = 0; i < extra; ++i, ++s) {
      if ((*s & 0xC0) != 0x80) {
        valid = false;
        break;
      }
      cp = cp << 6 | (*s & 0x3F);
    }
    if (!valid) continue;
    uint8_t code;
    if (cp >= 0x20 && cp < 0x7F) out += char(cp);
    else if (cp >= 0x80 && UnicodeToCp437(cp, code) && code >= 0x80) out += char(code);
  }
  return out;
}

// Keeps the system libraries' own complaints off standard error while SDL
// probes for a display or a sound card (ALSA prints a screenful when there is
// no sound card); what matters is reported through SDL_GetError.
class QuietStderr {
 public:
  QuietStderr() {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~QuietStderr() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

// A square wave for a tone, a short beep for the bell; silence when no
// device opens.
class SdlSpeaker : public Speaker {
 public:
  void Open() {
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    subsystem_ = true;
    SDL_AudioSpec want{}, have{};
    want.freq = AudioRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = &SdlSpeaker::Fill;
    want.userdata = this;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) return;
    rate_ = have.freq;
    SDL_PauseAudioDevice(device_, 0);
  }

  void Close() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    device_ = 0;
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_ = false;
  }

  void Bell() override {
    Locked([&] { bellSamplesLeft_ = rate_ * BellMilliseconds / 1000; });
  }
  void ToneOn(int hertz) override {
    Locked([&] { toneHertz_ = std::max(hertz, 0); });
  }
  void ToneOff() override {
    Locked([&] { toneHertz_ = 0; });
  }

 private:
  template <typename F>
  void Locked(F change) {
    if (device_ == 0) return;
    SDL_LockAudioDevice(device_);
    change();
    SDL_UnlockAudioDevice(device_);
  }

  static void Fill(void* self, Uint8* stream, int length) {
    static_cast<SdlSpeaker*>(self)->Generate(reinterpret_cast<int16_t*>(stream),
                                             length / int(sizeof(int16_t)));
  }

  void Generate(int16_t* samples, int count) {
    for (int i = 0; i < count; ++i) {
      int hertz = toneHertz_;
      if (bellSamplesLeft_ > 0) {
        hertz = BellHertz;
        --bellSamplesLeft_;
      }
      if (hertz <= 0 || rate_ <= 0) {
        samples[i] = 0;
        continue;
      }
      phase_ += double(hertz) / rate_;
      phase_ -= std::floor(phase_);
      samples[i] = int16_t(phase_ < 0.5 ? AudioAmplitude : -AudioAmplitude);
    }
  }

  SDL_AudioDeviceID device_ = 0;
  bool subsystem_ = false;
  int rate_ = 0;
  // Shared with the audio thread under the device lock.
  int toneHertz_ = 0;
  int bellSamplesLeft_ = 0;
  double phase_ = 0;
};

class SdlFrontEnd : public FrontEnd {
 public:
  explicit SdlFrontEnd(const SdlFrontEndSettings& settings) : settings_(settings) {
    for (int i = 0; i < EgaColourCount; ++i) argb_[i] = 0xFF000000u | EgaPalette[i];
  }
  ~SdlFrontEnd() override { Close(); }

  bool Open(std::string& reason) override {
    if (!InitVideo(reason)) return false;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    window_ = SDL_CreateWindow("VIRN", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, WindowWidth,
                               WindowHeight, SDL_WINDOW_RESIZABLE);
    if (window_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (window_ && !renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (renderer_) {
      SDL_RenderSetLogicalSize(renderer_, DisplayWidth, DisplayHeight);
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                   SDL_TEXTUREACCESS_STREAMING, ScreenWidth, ScreenHeight);
    }
    if (!texture_) {
      reason = std::string("cannot create the window: ") + SDL_GetError();
      Close();
      return false;
    }
    SDL_StartTextInput();
    speaker_.Open();
    return true;
  }

  void Close() override {
    if (!open_) return;
    speaker_.Close();
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    SDL_Quit();
    open_ = false;
  }

  void Present(const Surface& surface) override {
    shown_ = &surface;
    if (!texture_) return;
    const uint64_t version = surface.PageVersion(0);
    const bool changed = !uploaded_ || version != uploadedVersion_;
    if (!changed && !redraw_) return;
    const uint64_t now = SDL_GetTicks64();
    if (presented_ && now - lastPresent_ < uint64_t(settings_.FrameMilliseconds)) {
      pending_ = true;  // the next poll after this frame presents it
      return;
    }
    if (changed && !Upload(surface)) return;
    uploadedVersion_ = version;
    uploaded_ = true;
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
    lastPresent_ = now;
    presented_ = true;
    pending_ = false;
    redraw_ = false;
    if (settings_.PresentCount) ++*settings_.PresentCount;
  }

  void Pump(Keyboard& keyboard) override {
    if (held_) {
      Handle(*held_, keyboard);
      held_.reset();
    }
    SDL_Event event;
    while (open_ && SDL_PollEvent(&event)) Handle(event, keyboard);
  }

  // The event that ends the wait is kept for the next Pump, in order.
  void WaitForEvent(double seconds) override {
    if (!open_ || held_) return;
    double limit = seconds;
    if (pending_) {
      const double sinceLast = double(SDL_GetTicks64() - lastPresent_) / 1000;
      limit = std::min(limit, settings_.FrameMilliseconds / 1000.0 - sinceLast);
    }
    const int milliseconds = int(std::ceil(std::min(limit, 3600.0) * 1000));
    SDL_Event event;
    const bool got = milliseconds > 0 ? SDL_WaitEventTimeout(&event, milliseconds) == 1
                                      : SDL_PollEvent(&event) == 1;
    if (got) held_ = event;
  }

  bool Headless() const override { return false; }
  Speaker& Audio() override { return speaker_; }

 private:
  // SDL_VIDEODRIVER, when set, names the one driver to use. Otherwise every
  // driver SDL was built with is tried in its order, except the ones that show
  // nothing: SDL would fall back to those quietly when there is no display.
  bool InitVideo(std::string& reason) {
    const char* named = SDL_getenv("SDL_VIDEODRIVER");
    if (named && *named) {
      if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return open_ = true;
      reason = std::string("video driver ") + named + ": " + SDL_GetError();
      SDL_Quit();
      return false;
    }
    // The libraries behind a driver that finds no display (libwayland without
    // XDG_RUNTIME_DIR, say) print their own lines; SDL's reasons are collected.
    QuietStderr quiet;
    std::string failures;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
      const std::string name = SDL_GetVideoDriver(i);
      if (IsHeadlessDriver(name)) continue;
      SDL_SetHint(SDL_HINT_VIDEODRIVER, name.c_str());
      if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return open_ = true;
      failures += (failures.empty() ? "" : "; ") + name + ": " + SDL_GetError();
      SDL_Quit();
    }
    reason = "no display available" + (failures.empty() ? "" : " (" + failures + ")");
    return false;
  }

  // Page 0 through the palette into the streaming texture.
  bool Upload(const Surface& surface) {
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return false;
    const uint8_t* source = surface.PageData(0);
    for (int y = 0; y < ScreenHeight; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
      const uint8_t* in = source + y * ScreenWidth;
      for (int x = 0; x < ScreenWidth; ++x) row[x] = argb_[in[x] & 0x0F];
    }
    SDL_UnlockTexture(texture_);
    return true;
  }

  void Handle(const SDL_Event& event, Keyboard& keyboard) {
    switch (event.type) {
      case SDL_QUIT: keyboard.RequestClose(); break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) keyboard.RequestClose();
        else redraw_ = true;  // exposed, resized, restored: show the page again
        break;
      case SDL_KEYDOWN:
        if (event.key.keysym.scancode == SDL_SCANCODE_PRINTSCREEN) {
          if (!event.key.repeat) SaveScreenshot();
        } else if (auto bytes = BiosKeyBytes(event.key.keysym); !bytes.empty()) {
          keyboard.Press(bytes);
        }
        break;
      case SDL_TEXTINPUT:
        for (char c : TextToCp437(event.text.text)) keyboard.Press(std::string(1, c));
        break;
      default: break;
    }
  }

  // PrtSc: page 0 as virn_YYYYMMDD_HHMMSS.png in the current directory.
  void SaveScreenshot() {
    if (!shown_) return;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char name[64];
    std::strftime(name, sizeof name, "virn_%Y%m%d_%H%M%S.png", &local);
    std::string error;
    if (WritePagePng(*shown_, 0, name, error))
      std::fprintf(stderr, "Saved screenshot %s\n", name);
    else
      std::fprintf(stderr, "Cannot save screenshot: %s\n", error.c_str());
  }

  SdlFrontEndSettings settings_;
  std::array<uint32_t, EgaColourCount> argb_{};
  bool open_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  SdlSpeaker speaker_;
  const Surface* shown_ = nullptr;
  bool uploaded_ = false;
  uint64_t uploadedVersion_ = 0;
  bool presented_ = false;
  uint64_t lastPresent_ = 0;
  bool pending_ = false;
  bool redraw_ = false;
  std::optional<SDL_Event> held_;
};

}  // namespace

std::unique_ptr<FrontEnd> MakeSdlFrontEnd(const SdlFrontEndSettings& settings) {
  return std::make_unique<SdlFrontEnd>(settings);
}

std::unique_ptr<FrontEnd> MakeSdlFrontEnd() { return MakeSdlFrontEnd(SdlFrontEndSettings{}); }

}  // namespace virn
