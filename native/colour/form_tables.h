// The tables a kernel builds from every matrix's record at compile time:
// the shapes its form gives them (the only compiled part), each matrix's
// row_form lanes (read as data), and the row functions of each shape.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <utility>

#include "colour/yuv_to_rgb.h"
#include "core/kernel.h"

namespace ondavel {

// The shapes a kernel compiles: the distinct codes its form gives the
// matrices, in the order the matrices first take them, and each matrix's
// slot among them.
struct shape_list {
  int32_t code[kMatrixCount];
  int32_t count;
  int16_t slot_of[kMatrixCount];
};
constexpr shape_list distinct_shapes(const int32_t (&codes)[kMatrixCount]) {
  shape_list s = {};
  for (int32_t m = 0; m < kMatrixCount; ++m) {
    int32_t slot = 0;
    while (slot < s.count && s.code[slot] != codes[m]) ++slot;
    if (slot == s.count) s.code[s.count++] = codes[m];
    s.slot_of[m] = int16_t(slot);
  }
  return s;
}

// What a form makes of each matrix: a number (its shape's code, say), and
// its row_form, from code(m) and lanes(m, slot) for every matrix_id m and
// the slot its shape takes among a kernel's.
struct matrix_codes {
  int32_t of[kMatrixCount];
};
template <typename Code>
constexpr matrix_codes codes_of_matrices(Code code) {
  matrix_codes c = {};
  for (int32_t m = 0; m < kMatrixCount; ++m) c.of[m] = code(m);
  return c;
}
struct form_table {
  row_form of[kMatrixCount];
};
template <typename Lanes>
constexpr form_table forms_of_matrices(Lanes lanes, const shape_list& shapes) {
  form_table t = {};
  for (int32_t m = 0; m < kMatrixCount; ++m) t.of[m] = lanes(m, shapes.slot_of[m]);
  return t;
}

// A kernel's row functions: Rows<code, order, mode>::function for the code
// of every shape of Shapes, every order and arrangement (the mode as
// row_mode_at gives it). Rows is a kernel's own class template (in its
// anonymous namespace), so each kernel file gets its own instantiations.
template <int32_t Count>
struct row_table {
  shape_rows of[Count];
};
template <template <int32_t, int32_t, int32_t> class Rows, const shape_list& Shapes, size_t... I>
constexpr row_table<Shapes.count> make_row_table(std::index_sequence<I...>) {
  row_table<Shapes.count> t = {};
  ((t.of[shape_at(I)][order_at(I)][mode_at(I)] = Rows<Shapes.code[shape_at(I)], order_at(I), row_mode_at(I)>::function),
   ...);
  return t;
}
template <template <int32_t, int32_t, int32_t> class Rows, const shape_list& Shapes>
constexpr row_table<Shapes.count> make_row_table() {
  return make_row_table<Rows, Shapes>(std::make_index_sequence<size_t(Shapes.count) * kShapeRowCount>());
}

}  // namespace ondavel
