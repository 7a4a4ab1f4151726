// Runs an entry point's table of bad calls (bad_calls/*.tsv) through the
// fake JNIEnv and through the C API. A "shared" row sizes the storage the
// buffers are slices of, a "base" row is a valid call (it must pass both
// ways), and every other row changes the last base into a bad call: it must
// throw its exception with its message, write no byte of any buffer and
// call nothing JNI forbids with an exception pending; and unless its code
// is "-", the C call must return that status with C's message (in C's
// names) and write no byte either.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "fake_jni.h"
#include "frame_support.h"
#include "ondavel.h"
#include "test_table.h"

namespace test_table {

// A code of the tables as ondavel.h numbers it.
inline int c_status_of(const std::string& name) {
  const std::map<std::string, int> codes = {{"ONDAVEL_OK", ONDAVEL_OK},
                                            {"ONDAVEL_ERROR_NULL", ONDAVEL_ERROR_NULL},
                                            {"ONDAVEL_ERROR_VALUE", ONDAVEL_ERROR_VALUE},
                                            {"ONDAVEL_ERROR_SIZE", ONDAVEL_ERROR_SIZE},
                                            {"ONDAVEL_ERROR_OVERLAP", ONDAVEL_ERROR_OVERLAP}};
  const auto found = codes.find(name);
  EXPECT_TRUE(found != codes.end()) << "no status " << name;
  return found == codes.end() ? -1 : found->second;
}

// What a C call returned: its status and its message.
struct c_result {
  int status;
  std::string message;
};

// Runs call's C form with a message buffer, and again without one: the
// status must not depend on it.
template <typename Call>
c_result run_c(Call& call) {
  char message[ONDAVEL_MESSAGE_SIZE];
  message[0] = '\0';
  const int status = call.run_c(message, sizeof message);
  EXPECT_EQ(call.run_c(nullptr, 0), status);
  return {status, message};
}

// What a table's call has in common across entry points: its settings and
// its four buffers y, u, v and dst, each a slice of one shared storage or
// bytes of its own, every byte random. A buffer is written
//   null | [ro:][be:]KIND:N[@O+L] | [ro:][be:]@O+L
// KIND is direct, heap or array (N bytes), float or short (a direct
// FloatBuffer or ShortBuffer of N elements); @O+L views L elements from byte
// O; @O+L alone is a slice of the shared storage; ro: is read-only, be:
// big-endian.
class table_call {
 public:
  table_call(size_t shared_bytes, const std::map<std::string, std::string>& args, frames::byte_source& next)
      : shared_(shared_bytes), args_(args), next_(next) {
    for (uint8_t& b : shared_) b = next_();
    const char* names[] = {"y", "u", "v", "dst"};
    for (int i = 0; i < 4; ++i) present_[i] = make(names[i], text(names[i]), buffers_[i]);
  }

  const fake::Buffer& buffer(int i) const { return buffers_[i]; }

  // Buffer i as the C API takes it: a pointer (null for null) and how many
  // bytes it may reach. Only a writable native-order direct buffer has a C
  // form.
  uint8_t* c_bytes(int i) const { return present_[i] ? buffers_[i].address : nullptr; }
  size_t c_size(int i) const {
    const fake::Buffer& b = buffers_[i];
    EXPECT_TRUE(!present_[i] || (b.direct && !b.read_only && !b.big_endian && b.kind != "java/nio/ShortBuffer"))
        << b.name << " has no C form: its row's code must be -";
    return present_[i] ? size_t(b.capacity) * (b.kind == "java/nio/FloatBuffer" ? 4 : 1) : 0;
  }

  // Every byte any buffer of the call can reach.
  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> all(shared_);
    for (const std::vector<uint8_t>& own : own_) all.insert(all.end(), own.begin(), own.end());
    return all;
  }

 protected:
  jobject arg(int i) { return present_[i] ? fake::as_buffer(&buffers_[i]) : nullptr; }
  std::string text(const std::string& name) const {
    const auto found = args_.find(name);
    return found == args_.end() ? "" : found->second;
  }
  jint number(const std::string& name) const {
    const std::string value = text(name);
    EXPECT_FALSE(value.empty()) << name << " missing";
    return value.empty() ? 0 : jint(std::stoll(value));
  }

 private:
  // A buffer as the table writes it; false for null.
  bool make(const char* name, std::string written, fake::Buffer& b) {
    b = fake::Buffer{name, nullptr, 0};
    for (bool prefixed = true; prefixed;) {
      prefixed = false;
      if (written.rfind("ro:", 0) == 0) b.read_only = prefixed = true, written = written.substr(3);
      if (written.rfind("be:", 0) == 0) b.big_endian = prefixed = true, written = written.substr(3);
    }
    if (written == "null") return false;
    if (written.empty()) {
      ADD_FAILURE() << name << " missing";
      return false;
    }
    long long offset = 0, length = -1;
    const size_t at = written.find('@');
    if (at != std::string::npos) {
      const size_t plus = written.find('+', at);
      offset = std::stoll(written.substr(at + 1, plus - at - 1));
      length = std::stoll(written.substr(plus + 1));
    }
    if (written[0] == '@') {
      EXPECT_LE(size_t(offset + length), shared_.size()) << name << "=" << written;
      b.address = shared_.data() + offset, b.capacity = length;
      return true;
    }
    const size_t colon = written.find(':');
    const std::string kind = written.substr(0, colon);
    EXPECT_TRUE(kind == "direct" || kind == "heap" || kind == "array" || kind == "float" || kind == "short")
        << name << "=" << written;
    const long long whole =
        std::stoll(written.substr(colon + 1, at == std::string::npos ? std::string::npos : at - colon - 1));
    // A FloatBuffer's capacity counts floats, a ShortBuffer's shorts.
    const long long unit = kind == "float" ? 4 : kind == "short" ? 2 : 1;
    own_.emplace_back(size_t(whole * unit));
    for (uint8_t& byte : own_.back()) byte = next_();
    b.address = own_.back().data() + offset;
    b.capacity = length < 0 ? whole : length;
    b.direct = kind != "heap" && kind != "array";
    if (kind == "float") b.kind = "java/nio/FloatBuffer";
    if (kind == "short") b.kind = "java/nio/ShortBuffer";
    return true;
  }

  std::vector<uint8_t> shared_;
  std::list<std::vector<uint8_t>> own_;  // stays where it is as it grows
  std::map<std::string, std::string> args_;
  frames::byte_source& next_;
  fake::Buffer buffers_[4];
  bool present_[4];
};

// Call is an entry point's call built from a table's settings:
// Call(shared_bytes, settings, next) fills its buffers from next,
// run(env) makes the JNI call, run_c(message, size) the C call and returns
// its status, bytes() is every byte of every buffer.
template <typename Call>
void expect_bad_calls_throw_and_write_nothing(const char* table, const std::string& file, uint32_t seed) {
  frames::byte_source next{seed};
  size_t shared = 0;
  std::map<std::string, std::string> base;
  int bases = 0, bad = 0, c_bad = 0;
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
      Call c_call(shared, base, next);
      const c_result passed = run_c(c_call);
      EXPECT_EQ(passed.status, ONDAVEL_OK) << passed.message;
      continue;
    }
    ASSERT_EQ(r.fields.size(), 5u);
    ASSERT_GT(bases, 0);
    std::map<std::string, std::string> args = base;
    for (const auto& change : settings_of(r.fields[4])) args[change.first] = change.second;
    const std::string& message = r.fields[2];
    {
      Call call(shared, args, next);
      const std::vector<uint8_t> before = call.bytes();
      fake::Env env;
      call.run(env);
      ++bad;
      EXPECT_TRUE(env.exception_pending) << message;
      EXPECT_EQ(env.exception_class, jni_class_name(r.fields[0])) << message;
      EXPECT_EQ(env.exception_message, message);
      EXPECT_TRUE(call.bytes() == before) << message << ": bytes changed";
      EXPECT_TRUE(env.calls_while_pending.empty()) << message << ": " << env.calls_while_pending.front();
    }
    if (r.fields[1] == "-") {
      EXPECT_EQ(r.fields[3], "-") << "no C call, no C message";
      continue;
    }
    Call call(shared, args, next);
    const std::vector<uint8_t> before = call.bytes();
    const c_result refused = run_c(call);
    ++c_bad;
    EXPECT_EQ(refused.status, c_status_of(r.fields[1])) << message;
    EXPECT_EQ(refused.message, c_message_of(r));
    EXPECT_TRUE(call.bytes() == before) << message << ": bytes changed by the C call";
  }
  EXPECT_GT(bad, 0);
  EXPECT_GT(c_bad, 0);
}

// A failing isReadOnly leaves its own exception pending and nothing follows
// it: no byte written, nothing JNI forbids, the failed query's
// ExceptionCheck the last call.
template <typename Call>
void expect_failed_read_only_query_stops(Call& call) {
  const std::vector<uint8_t> before = call.bytes();
  fake::Env env;
  env.fail_is_read_only = true;
  call.run(env);
  EXPECT_EQ(env.exception_class, "java/lang/IllegalStateException");
  EXPECT_TRUE(call.bytes() == before);
  EXPECT_TRUE(env.calls_while_pending.empty());
  EXPECT_EQ(env.log.back(), "ExceptionCheck");
}

}  // namespace test_table
