// Runs an entry point's table of bad calls (bad_calls/*.tsv) through the
// fake JNIEnv. A "shared" row sizes the storage the buffers are slices of,
// a "base" row is a valid call (it must pass), and every other row changes
// the last base into a bad call: it must throw its exception with its
// message, write no byte of any buffer and call nothing JNI forbids with an
// exception pending.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fake_jni.h"
#include "frame_support.h"
#include "test_table.h"

namespace test_table {

// Call is an entry point's call built from a table's settings:
// Call(shared_bytes, settings, next) fills its buffers from next,
// run(env) makes the call, bytes() is every byte of every buffer.
template <typename Call>
void expect_bad_calls_throw_and_write_nothing(const char* table, const std::string& file, uint32_t seed) {
  frames::byte_source next{seed};
  size_t shared = 0;
  std::map<std::string, std::string> base;
  int bases = 0, bad = 0;
  for (const row& r : rows_of(table)) {
    SCOPED_TRACE(file + " line " + std::to_string(r.line));
    if (r.fields[0] == "shared") {
      shared = size_t(std::stoll(r.fields.at(1)));
      continue;
    }
    if (r.fields[0] == "base") {
      base = settings_of(r.fields.at(1));
      ++bases;
      Call call(shared, base, next);
      fake::Env env;
      call.run(env);
      EXPECT_FALSE(env.exception_pending) << env.exception_message;
      continue;
    }
    ASSERT_EQ(r.fields.size(), 3u);
    ASSERT_GT(bases, 0);
    std::map<std::string, std::string> args = base;
    for (const auto& change : settings_of(r.fields[2])) args[change.first] = change.second;
    Call call(shared, args, next);
    const std::vector<uint8_t> before = call.bytes();
    fake::Env env;
    call.run(env);
    ++bad;
    const std::string& message = r.fields[1];
    EXPECT_TRUE(env.exception_pending) << message;
    EXPECT_EQ(env.exception_class, jni_class_name(r.fields[0])) << message;
    EXPECT_EQ(env.exception_message, message);
    EXPECT_TRUE(call.bytes() == before) << message << ": bytes changed";
    EXPECT_TRUE(env.calls_while_pending.empty()) << message << ": " << env.calls_while_pending.front();
  }
  EXPECT_GT(bad, 0);
}

}  // namespace test_table
