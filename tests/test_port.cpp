// The port with nothing attached and the recording and tracing wrappers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "platform/Port.h"

namespace virn {
namespace {

// Checks the port with no hardware behind it and the two wrappers around it: a read gives 0xFF
// until that same address has been written and the written byte afterwards, while the wrappers
// pass each access on and note it in order.
TEST(EmptyPort, FloatsHighUntilARegisterIsWritten) {
  EmptyPort port;
  EXPECT_EQ(port.In(0x378), 0xFF);
  EXPECT_EQ(port.In(0x379), 0xFF);
  port.Out(0x378, 0x00);
  port.Out(0x37A, 0x0C);
  EXPECT_EQ(port.In(0x378), 0x00);
  EXPECT_EQ(port.In(0x37A), 0x0C);
  EXPECT_EQ(port.In(0x379), 0xFF);
  EXPECT_EQ(port.In(0x278), 0xFF);
}

TEST(RecordingPort, LogsEveryAccessInOrder) {
  EmptyPort empty;
  RecordingPort port(empty);
  port.Out(0x37A, 0x06);
  EXPECT_EQ(port.In(0x37A), 0x06);
  EXPECT_EQ(port.In(0x379), 0xFF);
  EXPECT_EQ(port.Log, (std::vector<PortAccess>{{true, 0x37A, 0x06}, {false, 0x37A, 0x06}, {false, 0x379, 0xFF}}));
}

TEST(TracingPort, WritesOneLinePerAccess) {
  char* text = nullptr;
  size_t size = 0;
  std::FILE* out = open_memstream(&text, &size);
  ASSERT_NE(out, nullptr);
  EmptyPort empty;
  TracingPort port(empty, out);
  port.Out(0x37A, 0x06);
  port.In(0x379);
  port.Out(0x3BC, 0xAB);
  // The close must come before the comparison: open_memstream settles text and size only on a
  // flush or close, and the buffer is then the caller's to free.
  std::fclose(out);
  EXPECT_EQ(std::string(text, size), "W 037A 06\nR 0379 FF\nW 03BC AB\n");
  std::free(text);
}

}  // namespace
}  // namespace virn
