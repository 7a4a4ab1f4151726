// The tables of test cases (bad_calls/*.tsv, one per entry point, and
// turns.tsv) as the native suite reads them: the files' text is compiled in,
// split into rows of tab-separated fields; blank lines and lines starting
// with # are skipped.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

extern const char test_table_lumivex_drawer[];
extern const char test_table_matrix_of[];
extern const char test_table_model_input[];
extern const char test_table_model_input_builder[];
extern const char test_table_yuv_converter[];
extern const char test_table_turns[];

namespace test_table {

struct row {
  int line;  // in the file, for messages
  std::vector<std::string> fields;
};

inline std::vector<row> rows_of(const char* text) {
  std::vector<row> rows;
  int line = 0;
  for (const char* at = text; *at != '\0';) {
    const char* end = at;
    while (*end != '\0' && *end != '\n') ++end;
    ++line;
    const std::string whole(at, end);
    at = *end == '\n' ? end + 1 : end;
    if (whole.empty() || whole[0] == '#') continue;
    row r{line, {}};
    for (size_t from = 0;;) {
      const size_t tab = whole.find('\t', from);
      r.fields.push_back(whole.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
      if (tab == std::string::npos) break;
      from = tab + 1;
    }
    rows.push_back(r);
  }
  return rows;
}

// "a=1 b=2" as {a: 1, b: 2}.
inline std::map<std::string, std::string> settings_of(const std::string& text) {
  std::map<std::string, std::string> out;
  for (size_t from = 0; from < text.size();) {
    size_t space = text.find(' ', from);
    if (space == std::string::npos) space = text.size();
    const std::string pair = text.substr(from, space - from);
    const size_t eq = pair.find('=');
    if (!pair.empty()) out[pair.substr(0, eq)] = eq == std::string::npos ? "" : pair.substr(eq + 1);
    from = space + 1;
  }
  return out;
}

// A bad call's row: exception, C status, Java's message, C's message ("="
// for Java's words), changes. C's message as the C glue must give it.
inline std::string c_message_of(const row& r) { return r.fields.at(3) == "=" ? r.fields.at(2) : r.fields.at(3); }

// java.lang.NullPointerException as JNI names it: java/lang/NullPointerException.
inline std::string jni_class_name(std::string name) {
  for (char& c : name)
    if (c == '.') c = '/';
  return name;
}

}  // namespace test_table
