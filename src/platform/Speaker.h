// The PC speaker and the console bell.
#pragma once

namespace virn {

class Speaker {
 public:
  virtual ~Speaker() = default;
  virtual void Bell() = 0;
  virtual void ToneOn(int hertz) = 0;
  virtual void ToneOff() = 0;
};

// Makes no sound; counts what it was asked, for tests.
class CountingSpeaker : public Speaker {
 public:
  void Bell() override { ++Bells; }
  void ToneOn(int hertz) override { ++Tones; LastTone = hertz; On = true; }
  void ToneOff() override { On = false; }
  int Bells = 0, Tones = 0, LastTone = 0;
  bool On = false;
};

}  // namespace virn
