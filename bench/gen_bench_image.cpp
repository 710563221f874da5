// vask_gen_bench_image <size in KiB> <out> [code]: writes the synthetic dense
// image (with "code": the dense routines of the whole-function benchmark).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/gen_image.h"

int main(int argc, char** argv) {
  if (argc != 3 && !(argc == 4 && std::string(argv[3]) == "code")) {
    fprintf(stderr, "usage: vask_gen_bench_image <KiB> <out> [code]\n");
    return 2;
  }
  const uint32_t size = (uint32_t)atoi(argv[1]) * 1024;
  std::vector<uint8_t> img = argc == 4 ? gen_bench_code_image(size) : gen_bench_image(size);
  FILE* f = fopen(argv[2], "wb");
  if (!f || fwrite(img.data(), 1, img.size(), f) != img.size() || fclose(f) != 0) {
    fprintf(stderr, "vask_gen_bench_image: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
