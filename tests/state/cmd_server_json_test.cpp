// The command server's request-member readers, hexadecimal arguments, the
// escaper for echoed strings and the growable reply builder, in process.
#include <gtest/gtest.h>

#include <string>

#include "runtime/state/cmd_server_internal.h"
#include "tests/support/json_lite.h"

namespace {

TEST(CmdServerJson, IntegerMembers) {
  struct Case {
    const char* line;
    int32_t expected;  // with fallback -9
  } cases[] = {
      {"{\"id\":7}", 7},
      {"{\"id\" : : 12,\"x\":1}", 12},        // spaces and colons skipped
      {"{\"id\":\t5}", -9},                    // a tab is not
      {"{\"id\":-42}", -42},
      {"{\"id\":-}", -9},                      // a sign without digits
      {"{\"id\":\"7\"}", -9},                  // a string
      {"{\"id\":true}", -9},
      {"{\"x\":1}", -9},                       // absent
      {"{\"path\":\"id\",\"id\":3}", -9},      // the first occurrence is a value
      {"{\"pid\":4,\"id\":5}", 5},             // only the whole quoted key
      {"{\"id\":2147483647}", 2147483647},
      {"{\"id\":-2147483648}", INT32_MIN},
      {"{\"id\":2147483648}", -9},             // past 32 signed bits: not a number
      {"{\"id\":-2147483649}", -9},
      {"{\"id\":99999999999999999999999}", -9},
      {"{\"id\":12abc}", 12},                  // up to the first non-digit
  };
  for (const Case& c : cases) EXPECT_EQ(json_get_int(c.line, "id", -9), c.expected) << c.line;
}

TEST(CmdServerJson, StringMembersAreCutToTheirLimit) {
  char out[64];
  EXPECT_TRUE(json_get_str("{\"cmd\":\"ping\"}", "cmd", out, 63));
  EXPECT_STREQ(out, "ping");
  EXPECT_TRUE(json_get_str("{\"cmd\":\"pi\\\"ng\"}", "cmd", out, 63));
  EXPECT_STREQ(out, "pi\\") << "no escape processing: the value ends at the next quote";
  EXPECT_TRUE(json_get_str("{\"cmd\":\"unterminated", "cmd", out, 63));
  EXPECT_STREQ(out, "unterminated");
  EXPECT_TRUE(json_get_str("{\"action\":\"0123456789abcdefXYZ\"}", "action", out, 15));
  EXPECT_STREQ(out, "0123456789abcde");
  EXPECT_TRUE(json_get_str("{\"cmd\":\"\"}", "cmd", out, 63));
  EXPECT_STREQ(out, "");
  EXPECT_FALSE(json_get_str("{\"cmd\":5}", "cmd", out, 63));
  EXPECT_FALSE(json_get_str("{\"cmd\": \t\"ping\"}", "cmd", out, 63)) << "a tab before the value";
  EXPECT_FALSE(json_get_str("{\"id\":1}", "cmd", out, 63));
  EXPECT_STREQ(out, "");
}

TEST(CmdServerJson, HexArguments) {
  struct Case {
    const char* text;
    uint32_t expected;
  } cases[] = {
      {"FF0010", 0xFF0010}, {"0xff0010", 0xFF0010}, {"0X10", 0x10},      {"10zz", 0x10},
      {"", 0},              {"0x", 0},              {"zz", 0},           {"FFFFFFFF", 0xFFFFFFFF},
      {"100000000", 0xFFFFFFFF},  // more than 32 bits
      {"000000000000000001", 1},  // leading zeros are not bits
  };
  for (const Case& c : cases) EXPECT_EQ(hex_to_u32(c.text), c.expected) << c.text;
}

TEST(CmdServerJson, EchoedStringsStayValidJson) {
  char out[CMD_ECHO_MAX + 1];
  EXPECT_EQ(json_escape("a\"b\\c\td\ne\x01" "f\xc3\xa9", out), 12u);
  EXPECT_STREQ(out, "a\\\"b\\\\cdef\xc3\xa9");
  // 600 characters keep 511; a quote that would end at 512 is left out whole.
  const std::string plain(600, 'p');
  EXPECT_EQ(json_escape(plain.c_str(), out), size_t(CMD_ECHO_MAX));
  const std::string quoted = std::string(510, 'q') + "\"tail";
  EXPECT_EQ(json_escape(quoted.c_str(), out), 510u);
  const std::string reply = std::string("{\"path\":\"") + out + "\"}";
  JsonDoc doc;
  std::string error;
  EXPECT_TRUE(doc.parse(reply, &error)) << error;
}

TEST(CmdServerJson, BuilderDoublesAndAppendsLowercaseHex) {
  JsonBuilder jb;
  ASSERT_TRUE(jb_init(&jb));
  EXPECT_EQ(jb.capacity, size_t(CMD_JSON_FIRST));
  jb_printf(&jb, "{\"id\":%d,\"data\":", 3);
  const uint8_t bytes[] = {0x00, 0x9A, 0xFF, 0x10};
  jb_append_hex(&jb, bytes, sizeof bytes);
  jb_printf(&jb, "}");
  EXPECT_STREQ(jb.text, "{\"id\":3,\"data\":\"009aff10\"}");
  EXPECT_EQ(jb.length, strlen(jb.text));
  // An append that needs exactly the room left grows; one that fits does not.
  const std::string fill(CMD_JSON_FIRST - 1 - jb.length, 'x');
  jb_printf(&jb, "%s", fill.c_str());
  EXPECT_EQ(jb.capacity, size_t(CMD_JSON_FIRST));
  jb_printf(&jb, "y");
  EXPECT_EQ(jb.capacity, size_t(2 * CMD_JSON_FIRST));
  // A large block doubles as often as it needs.
  static uint8_t vram[65536];
  jb_append_hex(&jb, vram, sizeof vram);
  EXPECT_EQ(jb.capacity, size_t(CMD_JSON_FIRST) << 6);
  EXPECT_EQ(jb.length, size_t(CMD_JSON_FIRST) + 2 * sizeof vram + 2);
  EXPECT_EQ(jb.text[jb.length], 0);
  EXPECT_FALSE(jb.failed);
  jb_free(&jb);
}

}  // namespace
