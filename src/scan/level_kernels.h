// The table of one level's kernels (scan_kernels.h), written once for every SimdLevel.
//
// This file has no include guard: scan_kernels.cc includes it once per level, inside that
// level's namespace and after the level's stretch_pass_kernels.h and line_starts_kernels.h,
// where every function is compiled for the level's instructions. The splitter's walk and the
// tally's crediting are written once as inline members (item_splitter_windows.h, tally.h): the
// wrappers below compile them here, with the level's bit instructions.

inline ItemSplitter::Result split_windows(ItemSplitter& splitter, const char* data,
                                          std::size_t size) {
  return splitter.split_windows(data, size);
}

inline void credit_stretch(Tally& tally, const char* stretch, const std::uint32_t* candidates,
                           const std::uint64_t* windows, std::size_t count,
                           const ItemSplitter& splitter, std::size_t frontier) {
  tally.credit_stretch(stretch, candidates, windows, count, splitter, frontier);
}

// The level's table; `level` names it.
constexpr ScanKernels kernels_of_level(SimdLevel level) {
  return {
      .level = level,
      .find_candidates_and_classes = &find_candidates_and_classes,
      .find_keyword_candidates = &find_keyword_candidates,
      .classify_stretch = &classify_stretch,
      .find_line_start = &find_line_start,
      .split_windows = &split_windows,
      .credit_stretch = &credit_stretch,
  };
}
