// Every shape's rows of an x86 kernel, in both directions, as the kernel
// record reads them.
//
// Included inside a kernel file's anonymous namespace, after its
// row_pair<Shape, OrderId, Mode, kReversed>; nothing here is shared between
// files as code.

template <int32_t Shape, int32_t OrderId, int32_t Mode>
struct forward_rows {
  static constexpr row_pair_kernel function = row_pair<Shape, OrderId, Mode>;
};
template <int32_t Shape, int32_t OrderId, int32_t Mode>
struct reversed_rows {
  static constexpr row_pair_kernel function = row_pair<Shape, OrderId, Mode, true>;
};
constexpr row_table<kShapes.count> kForwardRows = make_row_table<forward_rows, kShapes>();
constexpr row_table<kShapes.count> kReversedRows = make_row_table<reversed_rows, kShapes>();
