// The printer-port lines the VIRN adapter uses: register offsets, every bit
// with its use, the idle levels and the sample encoding. The host protocol,
// the simulated adapter and the tests all take their numbers from here.
//
// Sense of the lines: the data register bits equal their pins. In the status
// register only S7 (Busy, pin 11) is inverted by the port hardware; in the
// control register C0 (nStrobe, pin 1), C1 (nAutoFd, pin 14) and C3
// (nSelectIn, pin 17) are inverted, C2 (nInit, pin 16) is not. C4 and C5 reach
// no pin: interrupt enable and, on bidirectional ports, the data direction.
#pragma once
#include <cstdint>

namespace virn::lines {

// Register offsets from the port base.
constexpr uint16_t DataOffset = 0, StatusOffset = 1, ControlOffset = 2;

// Data register (pins 2..9, not inverted).
constexpr uint8_t D0NibbleSelect = 0x01;  // 0: low sample nibble on S4..S7, 1: high nibble
constexpr uint8_t D1Arm = 0x02;           // 1 while armed (with D7 = 0)
constexpr uint8_t D2HostClock = 0x04;     // one low-then-high pulse per logged sample
constexpr uint8_t D3HostTrigger = 0x08;   // host trigger: D3 and D5 together
constexpr uint8_t D4Unused = 0x10;        // only written as 0 by the idle state
constexpr uint8_t D5HostTrigger = 0x20;
constexpr uint8_t D6Reset = 0x40;         // pulsed high then low: address counter to 0
constexpr uint8_t D7ReadOut = 0x80;       // 0 while armed, 1 during read-out
constexpr uint8_t HostTriggerLines = D3HostTrigger | D5HostTrigger;

// Status register (read only).
constexpr uint8_t S0to2Idle = 0x07;     // unused; an idle port reads them as 1
constexpr uint8_t S3Ready = 0x08;       // nFault, pin 15: a completed capture is held
constexpr uint8_t S4Sample = 0x10;      // Select, pin 13: sample bit 0 / 4
constexpr uint8_t S5Sample = 0x20;      // PError, pin 12: sample bit 1 / 5
constexpr uint8_t S6Sample = 0x40;      // nAck, pin 10: sample bit 2 / 6
constexpr uint8_t S7SampleBusy = 0x80;  // Busy, pin 11: sample bit 3 / 7, inverted by the port
constexpr uint8_t SampleNibbleLines = 0xF0;
constexpr int SampleNibbleShift = 4;

// Control register.
constexpr uint8_t C0Strobe = 0x01;     // nStrobe, inverted: one pulse per sample read out
constexpr uint8_t C1AutoFeed = 0x02;   // nAutoFd, inverted: part of the reset pulse
constexpr uint8_t C2Init = 0x04;       // nInit, not inverted: 1 when idle
constexpr uint8_t C3SelectIn = 0x08;   // nSelectIn, inverted: 0 when idle
constexpr uint8_t C4IrqEnable = 0x10;  // 0: the port raises no interrupt
constexpr uint8_t C5Direction = 0x20;  // 0: data lines driven by the host

// Levels the host holds between commands.
constexpr uint8_t IdleData = D1Arm | D3HostTrigger | D6Reset | D7ReadOut;  // 0xCA
constexpr uint8_t IdleControl = C1AutoFeed | C2Init;                      // 0x06

// Bits 3 and 7 of a sample come through S7; XOR with this undoes the
// inversion so that every sample bit equals its pin level.
constexpr uint8_t SampleInversion = 0x88;

static_assert(IdleData == 0xCA && IdleControl == 0x06);

}  // namespace virn::lines
